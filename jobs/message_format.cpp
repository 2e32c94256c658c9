/*
 * Builds message texts, measuring each formatted result before writing it so that none is cut
 * short.
 */
#include "jobs/message_format.h"

#include <cstdarg>
#include <cstdio>
#include <system_error>

std::string FormatText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // Measuring uses args up, so writing needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The extra one is for the closing NUL, which lands on the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

std::string WithoutLineEnds(std::string text) {
    // Takes mixed ends too: "a\r\n\n" becomes "a".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}
