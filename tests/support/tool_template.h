#pragma once
// A small dialog template for the toolbox and toolbar tests: a toolbox (id 10) created with the
// entries 7, 8, 9 and the parameters 2, 30, 20, 0, and a toolbar (id 11) without creation data,
// in the 16-bit template layout.

#include "platform/resource_registry.h"

#include <cstdint>
#include <string_view>

inline constexpr std::string_view ToolsTemplateName = "TOOLS";
inline constexpr int ToolsToolboxId = 10;
inline constexpr int ToolsToolbarId = 11;

// clang-format off
inline constexpr std::uint8_t ToolsTemplate[] = {
    0x00, 0x00, 0xC0, 0x80,                         // style: popup, caption
    0x02,                                           // two items
    0x0A, 0x00, 0x0A, 0x00, 0xC8, 0x00, 0x64, 0x00, // x 10, y 10, cx 200, cy 100
    0x00,                                           // no menu
    0x00,                                           // the system's dialog class
    'T', 'o', 'o', 'l', 's', 0x00,                  // caption "Tools"

    0x04, 0x00, 0x04, 0x00, 0x64, 0x00, 0x28, 0x00, // x 4, y 4, cx 100, cy 40
    0x0A, 0x00,                                     // id 10
    0x00, 0x00, 0x00, 0x50,                         // child, visible
    'd', 'e', 'w', 'T', 'o', 'o', 'l', 'b', 'o', 'x', 0x00,
    0x00,                                           // empty text
    0x0B, 0x03, 0x02, 0x1E, 0x14, 0x00,             // 11 bytes: count 3, parameters
    0x07, 0x00, 0x08, 0x00, 0x09, 0x00,             //   entries 7, 8, 9

    0x04, 0x00, 0x32, 0x00, 0xBE, 0x00, 0x10, 0x00, // x 4, y 50, cx 190, cy 16
    0x0B, 0x00,                                     // id 11
    0x00, 0x00, 0x00, 0x50,                         // child, visible
    'd', 'e', 'w', 'T', 'o', 'o', 'l', 'b', 'a', 'r', 0x00,
    0x00,                                           // empty text
    0x00,                                           // no creation data
};
// clang-format on

inline void RegisterToolsTemplate() {
    RegisterDialogTemplate(ToolsTemplateName, ToolsTemplate);
}
