#pragma once
// How the Win32 backend paints a control, by its window class, as steps the system side carries
// out with GDI. The steps come from the control's backend-neutral state (texts, styles, a gauge's
// position, a toolbox's entries) and draw what the desktop's painters draw, pixel for pixel
// where the two agree on the font. A class without a painter is left to the system.

#include "platform/win32/native_windows.h"
#include "platform/win_types.h"

#include <string_view>

// Whether the backend paints windows of this class itself ("Static", "BorShade",
// "dewMeterControl", "dewToolbox", "dewToolbar").
bool PaintsControlClass(std::string_view className);
// The steps that paint the control into its whole client area; the face behind it is the colour
// of the window it sits on.
win32native::TPaintSteps ControlPaintSteps(HWND control, win32native::TNativeSize client,
                                           COLORREF face);
// The face of a dialog, the colour its controls sit on.
inline constexpr COLORREF DialogFace = win32native::DialogFaceColor;
inline constexpr COLORREF GaugeFill = RGB(0, 0, 128);
