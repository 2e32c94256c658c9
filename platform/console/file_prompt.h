#pragma once
// The terminal's open-file request: a path given beforehand, or one typed at a prompt.

#include "platform/windows_api.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Answers the request with the given path; fails with FNERR_INVALIDFILENAME when the request
// wants an existing directory and the path's directory does not exist.
bool AnswerWithPath(const std::string& path, OPENFILENAME& request, std::uint32_t* extendedError);
// Asks on err and reads the answer from in until it names an existing directory; an empty
// answer or the end of the input cancels.
bool AnswerAtPrompt(std::FILE* in, std::FILE* err, OPENFILENAME& request,
                    std::uint32_t* extendedError);
// The prompt for a request: its title and the pattern of its chosen filter,
// "Open Chart of Accounts (*.iif): ".
std::string PromptText(const OPENFILENAME& request);
