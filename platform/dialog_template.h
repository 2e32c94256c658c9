#pragma once
// The 16-bit dialog template layout: a dialog header (style, item count, position and size in
// dialog units, menu, class, caption and, with DS_SETFONT, the font), then one item per control
// (position and size, id, style, class, text, creation data).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TDialogItemTemplate {
    int X = 0, Y = 0, CX = 0, CY = 0; // dialog units
    int Id = 0;                       // signed: 0xFFFF reads as -1
    std::uint32_t Style = 0;
    std::string ClassName;            // a predefined class byte is given as the system's class name
    std::uint8_t PredefinedClass = 0; // the class byte, or 0 for a named class
    std::string Text;
    std::vector<std::uint8_t> CreateData;
};

struct TDialogTemplate {
    std::uint32_t Style = 0;
    int X = 0, Y = 0, CX = 0, CY = 0;
    std::string Menu;
    std::string ClassName;
    std::string Caption;
    int PointSize = 0;
    std::string FontFace;
    std::vector<TDialogItemTemplate> Items;
};

// Reads a template; nothing when the bytes are not a whole, well-formed template (every string
// terminated inside the bytes, every item present). Trailing bytes are ignored.
std::optional<TDialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes);
