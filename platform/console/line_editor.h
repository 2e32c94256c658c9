#pragma once
// A line read at a terminal with editing, history and Tab completion of paths, where the
// build has a line-editing library (libedit); elsewhere nothing is offered and the prompt reads
// plain lines.

#include <cstdio>
#include <optional>
#include <string>

bool HasLineEditor();
// Shows the prompt on out and reads one edited line from the terminal in; nothing at the end of
// the input (Ctrl+D on an empty line) or when the run was asked to stop meanwhile. Each line
// read joins the history that the arrow keys walk.
std::optional<std::string> EditLine(std::FILE* in, std::FILE* out, const std::string& prompt);
