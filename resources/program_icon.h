#pragma once
// The program icon, resource 100: a 32 x 32 picture in the 16 colours of the standard palette.
// A page of accounts on the left, an arrow, the transfer sheet on the right.

#include "platform/windows_api.h"

TIconResource ProgramIcon(int id);
