#pragma once
// How a job tells the run that it failed: the class of the error, the caption and the text of
// the box that shows it. Texts are kept whole, however long the path in them.

#include <cstdint>
#include <string>

inline constexpr std::int16_t ErrorCode = 0;
inline constexpr std::int16_t NothingToImportCode = 2;
// The job stopped at a safe point because the run was asked to stop; nothing is shown for it.
inline constexpr std::int16_t InterruptedCode = 3;

struct JobError {
    std::int16_t code = ErrorCode;
    std::string caption;
    std::string text;
};
