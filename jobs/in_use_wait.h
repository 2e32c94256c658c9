#pragma once
// Another program's hold on a file of the link is usually short (a viewer, the billing program
// writing GLXFER.DAT, a backup, a virus scanner looking at a new file): the run waits up to ten
// seconds for it to let go, and says what it waits for, before it gives up with "in use".

#include <functional>
#include <string>

class TJobProgress;

inline constexpr int InUsePatienceMilliseconds = 10'000;
inline constexpr int InUsePauseMilliseconds = 250;

// Calls attempt, and again while it gives EBUSY, until ten seconds have passed or the run is
// asked to stop. From its first EBUSY to the end of the wait the meter, when there is one, shows
// "Waiting for NAME (in use by another program)". Gives attempt's last answer.
int WhileInUse(const std::string& path, TJobProgress* meter, const std::function<int()>& attempt);

// Whether a refusal to open a file for writing (or to ask whether it may be written) says that
// the file is read-only to this user, or on a read-only disk.
bool MeansReadOnly(int error);
