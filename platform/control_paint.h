#pragma once
// How a control is painted, by its window class, as steps (platform/paint_steps.h) that each
// desktop backend carries out: the Qt backend with QPainter, the Win32 backend with GDI. The
// steps come from the control's backend-neutral state (texts, styles, a gauge's position, a
// toolbox's entries). A class without a painter is left to the backend.

#include "platform/paint_steps.h"
#include "platform/win_types.h"

#include <string_view>

// Whether the controls of this class are painted by steps ("Static", "BorShade",
// "dewMeterControl", "dewToolbox", "dewToolbar").
bool PaintsControlClass(std::string_view className);
// The steps that paint the control into its client area, which a border (WS_BORDER) lies around,
// drawn black with the frame; the face behind it is the colour of the window it sits on.
TPaintSteps ControlPaintSteps(HWND control, TPaintSize client, std::uint32_t face);
