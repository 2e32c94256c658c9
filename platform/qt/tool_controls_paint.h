#pragma once
// The desktop's painters of the toolbox and toolbar controls.

// Registers the painters of "dewToolbox" and "dewToolbar" with the desktop's painter registry.
void RegisterToolControlPainters();
