#pragma once
// The program icon, resource 100, as the window layer draws it: a 32 x 32 picture in the 16
// colours of the standard palette. A page of accounts on the left, an arrow, the transfer sheet
// on the right. The icon's files (the icon theme's pictures, the Windows programs' ferrox.ico)
// are drawn from the vector source resources/ferrox-icon.svg, the same picture.

#include "platform/windows_api.h"

TIconResource ProgramIcon(int id);
