#pragma once
// A line read at a terminal with editing, history and Tab completion, where the build has a
// line-editing library (libedit); elsewhere nothing is offered and the prompt reads plain lines.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The completions of the word before the cursor, each as the word would read completed. One
// that ends with "/" names a directory: Tab completes it without a blank behind, so that the next
// name can follow at once, as a shell does.
using TCompleter = std::function<std::vector<std::string>(const std::string& word)>;

struct TLineEditing {
    TCompleter Complete;
    // Lines of earlier runs, oldest first, which the arrow keys walk before this run's own; only
    // those of the first line read count.
    std::vector<std::string> Earlier;
};

bool HasLineEditor();
// Shows the prompt on out and reads one edited line from the terminal in; nothing at the end of
// the input (Ctrl+D on an empty line) or when the run was asked to stop meanwhile. Each line
// read joins the history that the arrow keys walk. Characters are read and given as UTF-8
// whatever the locale says.
std::optional<std::string> EditLine(std::FILE* in, std::FILE* out, const std::string& prompt,
                                    const TLineEditing& editing = {});
// The longest start that the texts share, cut so that it ends neither inside a UTF-8 character
// nor inside a backslash escape.
std::string SharedStart(const std::vector<std::string>& texts);
