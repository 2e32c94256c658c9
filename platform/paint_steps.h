#pragma once
// How a control looks, as plain data that each backend carries out with its own drawing calls:
// rectangles filled, texts drawn, a clip set and lifted, in the pixels of the control's client
// area. No name here is one of a window system's, so that the system side of a backend, which
// includes the system's own headers, can take the steps too. Colours are 0x00BBGGRR.

#include <cstdint>
#include <string>
#include <vector>

struct TPaintRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct TPaintSize {
    int Width = 0;
    int Height = 0;
};

struct TPaintStep {
    enum class TKind {
        Fill, // the rectangle in Color
        Text, // Text in Color inside the rectangle, as Align says
        Clip, // later steps draw only inside the rectangle
        Unclip
    };
    enum class TAlign {
        TopLeftWrapped,   // from the top, wrapped at word boundaries, flush left
        TopCentreWrapped, // the same, each line centred
        Centred           // one line, centred both ways
    };
    TKind Kind = TKind::Fill;
    TPaintRect Rect;
    std::uint32_t Color = 0;
    std::string Text;
    TAlign Align = TAlign::TopLeftWrapped;
};
using TPaintSteps = std::vector<TPaintStep>;

// The colours of the controls, the same on every backend.
namespace PaintColors {
inline constexpr std::uint32_t Black = 0x00000000;
inline constexpr std::uint32_t White = 0x00FFFFFF;
inline constexpr std::uint32_t Shadow = 0x00808080;
inline constexpr std::uint32_t DarkShadow = 0x00404040;
// The face of a dialog, the colour its controls sit on.
inline constexpr std::uint32_t DialogFace = 0x00C0C0C0;
// The face of a pressed entry: the dialog's face, a shade darker.
inline constexpr std::uint32_t PressedFace = 0x00A7A7A7;
// The gauge's fill and a tool entry's state mark.
inline constexpr std::uint32_t GaugeFill = 0x00800000;
} // namespace PaintColors
