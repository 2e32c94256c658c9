#pragma once
// What a job tells about its progress, and to whom: a phase starts with its texts and mode, then
// its position moves. The progress dialog shows it; a front end without one may give its own.

#include <string_view>

// A phase counts its items, or shows how far through a known total it is.
inline constexpr int CountMode = 0;
inline constexpr int PercentMode = 1;

class TJobProgress {
public:
    // display shows the progress on its first start; a later start changes what is shown.
    virtual void Start(std::string_view title, std::string_view status, std::string_view itemLabel,
                       int mode, bool display, long long total, long long position) = 0;
    virtual void Update(long long position) = 0;
    // The named file is being made durable, which can take a while for a large one; a front end
    // may say so. The phase's texts stay as they are.
    virtual void Saving(std::string_view /*fileName*/) {}
    // The job waits for another program to let go of a file, as the status says ("Waiting for
    // GLXFER.DAT (in use by another program)"); an empty status: the wait is over, and the
    // phase's texts are back.
    virtual void Waiting(std::string_view /*status*/) {}

protected:
    // Owned and destroyed by whoever made it, never through this interface.
    ~TJobProgress() = default;
};
