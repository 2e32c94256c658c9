#pragma once
// The UTF-16 name that the Windows seam hands to the system's calls for a path of the program's:
// none for text that is no UTF-8; from WindowsVerbatimFrom units on, the path resolved as the
// system would resolve it and in its verbatim form (system/windows_path.h). Windows only; for the
// seam's own calls and its tests.

#include <optional>
#include <string>
#include <string_view>

std::optional<std::wstring> SystemNameOf(std::string_view path);
