#pragma once
// The program's own resources, made known to the window system by name.

// Registers the "METER" dialog template and icon 100. Calling it again restores the program's
// bytes.
void RegisterProgramResources();
