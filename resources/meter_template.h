#pragma once
// The METER dialog template: the progress dialog's window and its four controls, in the 16-bit
// dialog template layout, byte for byte as the program's resource has it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::string_view MeterResourceName = "METER";
inline constexpr std::size_t MeterTemplateSize = 122;

std::span<const std::uint8_t> MeterTemplate();
