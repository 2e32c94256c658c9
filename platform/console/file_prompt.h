#pragma once
// The terminal's open-file request: a path given beforehand, or one typed at a prompt.

#include "platform/windows_api.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Answers the request with the given path; fails with FNERR_INVALIDFILENAME when the request
// wants an existing directory and the path's directory does not exist.
bool AnswerWithPath(const std::string& path, OPENFILENAME& request, std::uint32_t* extendedError);
// Asks on err and reads the answer from in until it names a file that exists (in an existing
// directory, when the request wants one): a directory, a missing file or a missing directory is
// told and asked for again. An empty answer or the end of the input (Ctrl+D, which at a terminal
// ends the line first) cancels. At a terminal the line can be edited, Tab completes a path and
// the arrow keys walk the answers of earlier runs, where the build has a line editor.
bool AnswerAtPrompt(std::FILE* in, std::FILE* err, OPENFILENAME& request,
                    std::uint32_t* extendedError);
// The path an answer at the prompt means, as a file manager or a shell pastes it: blanks around
// it are dropped, and so are single or double quotes around it, or else the backslashes before
// escaped characters (" '/b/CHART.IIF' " is /b/CHART.IIF, /b/MY\ CHART.IIF is /b/MY CHART.IIF).
// Backslashes stay on Windows, where they separate the folders.
std::string PathOfAnswer(std::string_view answer);
// What Tab makes of a word at the prompt: the names in its folder ("" the working directory, "~"
// the home folder) that start with its last part, as the word would read completed, blanks and
// quotes escaped; a directory's with "/" behind it. Hidden names only when the part starts with
// ".". Sorted; looked up through the system, as every other look at the files.
std::vector<std::string> PathCompletions(const std::string& word);
// The prompt for a request: its title and the pattern of its chosen filter,
// "Open Chart of Accounts (*.iif): ".
std::string PromptText(const OPENFILENAME& request);
