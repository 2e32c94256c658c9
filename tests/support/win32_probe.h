#pragma once
// Looks at the system's windows through the system's own calls, for tests that also hold the
// window records: a test file cannot include both <windows.h> and the window layer, whose names
// clash, so the handles cross here as void* and the texts as UTF-8.

#include <cstdint>
#include <string>

struct TProbeRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TProbeRect&) const = default;
};

std::string ProbeClassName(void* window);
std::string ProbeText(void* window);
// The window's rectangle: on the screen for a top-level window, in its parent's client area for
// a child.
TProbeRect ProbeRect(void* window);
std::uint32_t ProbeStyle(void* window);
void* ProbeDialogItem(void* window, int id);
int ProbeId(void* window);
// The colour of the class's background brush; 0xFFFFFFFF when it has none of its own.
std::uint32_t ProbeClassBackground(void* window);
std::intptr_t ProbeSend(void* window, unsigned message, std::uintptr_t wParam,
                        std::intptr_t lParam);
bool ProbeIsWindow(void* window);
bool ProbeIsVisible(void* window);
// The colour on the screen at a point of the window's client area (0x00BBGGRR).
std::uint32_t ProbePixel(void* window, int x, int y);
// The same at a point of the whole window, its frame included.
std::uint32_t ProbeFramePixel(void* window, int x, int y);
// The size of the window's client area.
TProbeRect ProbeClientRect(void* window);
