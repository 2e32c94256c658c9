/*
 * Runs the link once inside a desktop message loop: WinMain starts the application,
 * CreateMainWindow prepares the window, and the first idle moment runs the link and posts the
 * quit.
 */
#include "app/link_app.h"

#include "app/link_window.h"
#include "app/starting_point.h"
#include "platform/windows_api.h"
#include "resources/program_resources.h"
#include "system/system.h"

#include <string>

bool LinkPending = true;

void TLinkApp::CreateMainWindow() {
    auto* window = new TLinkWindow(nullptr, Name);
    if (!CmdLine.empty()) {
        window->StartRequestAt(CmdLine);
    }
    MainWindow = window;
}

void TLinkApp::OnIdle() {
    if (!LinkPending) {
        return;
    }
    LinkPending = false;
    if (auto* window = dynamic_cast<TLinkWindow*>(MainWindow)) {
        window->RunLink();
    }
    // Posted even when the main window is no TLinkWindow, so the loop is told to end either way.
    PostQuitMessage(0);
}

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, std::string_view cmdLine, int cmdShow) {
    const std::string title = ApplicationTitle();
    TLinkApp app(title, instance, prevInstance, cmdLine, cmdShow);
    app.Run();
    return app.Status;
}

int RunLinkOnDesktop(TBackend& desktop, std::string_view chart) {
    // SIGHUP's number, which the system seam takes on every system.
    constexpr int HangUpSignal = 1;
    // Has to come before WinMain, which does not return until the run is over.
    desktop.OnStopRequest([] { System().NoteInterruption(HangUpSignal); });
    RegisterProgramResources();
    return WinMain(nullptr, nullptr, DialogStartingPoint(chart), SW_SHOWNORMAL);
}
