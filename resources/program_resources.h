#pragma once
// The program's own resources, made known to the window system by name.

// The program icon's resource id; the main window's class takes it.
inline constexpr int ProgramIconId = 100;

// Registers the "METER" dialog template and icon 100. Calling it again restores the program's
// bytes.
void RegisterProgramResources();
