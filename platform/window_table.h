#pragma once
// Inside the window system: the table that owns every live window record. Windows are made here
// without telling the backend, so that a dialog can be told about once all its controls exist.

#include "platform/window_record.h"
#include "platform/windows_api.h"

#include <vector>

// Makes a live record of a registered class (linked into its parent's children); nullptr when
// the class is unknown or refuses the creation data. The backend is not told.
HWND MakeWindowQuietly(const TWindowCreation& creation);
// Frees a live record and its children without telling the backend (a dialog whose controls
// could not all be made never appeared).
void DiscardWindowQuietly(HWND window);
// Frees one live record whose children are already gone; the backend has been told.
void FreeWindowRecord(HWND window);
bool IsLiveWindow(HWND window);
// Live windows in creation order.
std::vector<HWND> LiveWindows();
