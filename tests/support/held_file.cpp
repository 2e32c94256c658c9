#include "tests/support/held_file.h"

#include "tests/support/utf8_path.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

std::shared_ptr<void> HoldWithoutSharing(const std::string& path) {
    HANDLE held = CreateFileW(PathOfUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::shared_ptr<void>(held, [](void* handle) { CloseHandle(handle); });
}
