#include "app/link_app.h"

#include "app/link_window.h"
#include "platform/windows_api.h"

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
    PostQuitMessage(0);
}

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, std::string_view cmdLine, int cmdShow) {
    const std::string title = ApplicationTitle();
    TLinkApp app(title, instance, prevInstance, cmdLine, cmdShow);
    app.Run();
    return app.Status;
}
