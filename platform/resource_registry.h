#pragma once
// The program's resources by name, as the window system finds them: dialog templates.

#include <cstdint>
#include <span>
#include <string_view>

// Keeps a copy of the bytes; registering a name again replaces them (and ends the life of any
// span that FindDialogTemplate gave out for it).
void RegisterDialogTemplate(std::string_view name, std::span<const std::uint8_t> bytes);
// Empty when no template of that name is registered. Names compare case-insensitively.
std::span<const std::uint8_t> FindDialogTemplate(std::string_view name);
