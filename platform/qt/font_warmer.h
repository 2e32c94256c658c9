#pragma once
// Learning the system's fonts is the slowest part of the toolkit's start, and the first box
// needs them. So a thread of its own reads the font configuration while the toolkit starts, and
// fills the toolkit's font database as soon as the toolkit is up, while the main window is made.

#include <atomic>
#include <thread>

class TFontWarmer {
public:
    TFontWarmer() = default;
    TFontWarmer(const TFontWarmer&) = delete;
    TFontWarmer& operator=(const TFontWarmer&) = delete;
    ~TFontWarmer();

    // Before the toolkit is made.
    void Start();
    // Once it is made.
    void ToolkitReady();

private:
    std::atomic<bool> ToolkitUp{false};
    std::thread Thread;
};
