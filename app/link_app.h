#pragma once
// The desktop program's shell: the application that makes the main window and, the first time
// its message loop is idle, runs the link once and quits.

#include "platform/application.h"
#include "platform/backend.h"

#include <string_view>

// Guards the single run of the link: cleared before the run, so idle moments during or after it
// never start another.
extern bool LinkPending;

class TLinkApp : public TApplication {
public:
    using TApplication::TApplication;
    void CreateMainWindow() override;
    void OnIdle() override;
};

// The program entry's steps: builds the application with the program's title, runs it and
// gives back its status. The window system's backend must be installed. A command line is the
// full path of a chart (a folder when it ends with a separator) for the file dialog to start at.
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, std::string_view cmdLine, int cmdShow);

// The link on a desktop backend, which must be the one installed: a closed main window or the
// session's end is noted as a terminal's closing would be (the run then stops without a further
// box), the program's resources are registered, and WinMain runs with the chart (a file or a
// folder, as given on the command line) where the file dialog starts. Gives back its status.
int RunLinkOnDesktop(TBackend& desktop, std::string_view chart);
