#pragma once
// What a program says and returns when an exception escapes its run, so that none ends it
// unannounced: one line on the state the run left, as an interruption tells it, and an exit
// status of its own. The files are as a failed step leaves them: the run unwinds, and its
// temporary files and its lock go with the objects that hold them.

#include <functional>
#include <string>
#include <string_view>

// Distinct from the link's outcomes (0 to 4) and from 128 and a signal's number.
inline constexpr int ExitUnexpected = 5;

// How far the link has come, noted by the link run at each step.
enum class TRunProgress {
    Unchanged,    // no file of the user's written yet
    ChartWritten, // GLCOAT.DAT in place; GLXFER.DAT still waits
    LinkWritten,  // GLXFER.IIF in place; the marking of GLXFER.DAT may not have happened
    Completed     // the link is done, GLXFER.DAT marked
};
void NoteRunProgress(TRunProgress progress, std::string_view chart);

// "Unexpected error: WHAT; nothing was changed." or what the run noted it left, without a line
// end.
std::string UnexpectedErrorText(std::string_view what);

// Runs a program's body and gives back its status; an exception that escapes it, or one that
// ends a helper thread, is told through tell in UnexpectedErrorText's line, and the program
// ends with ExitUnexpected. tell must not throw.
int RunGuarded(const std::function<int()>& body,
               const std::function<void(const std::string&)>& tell);
