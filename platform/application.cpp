/*
 * Carries an application from its main window to its exit status. Run lets CreateMainWindow set
 * MainWindow, creates and shows that window, then stays in the backend's message loop, which calls
 * OnIdle, until PostQuitMessage supplies the status. The steps share MainWindow, which is owned
 * here and null once creation has failed.
 */
#include "platform/application.h"

#include "platform/backend.h"
#include "platform/window_objects.h"
#include "platform/windows_api.h"

#include <vector>

namespace {

// The classes a run registered from descriptions, so that they can go with the application.
std::vector<std::string> DescribedClassNames(TWindowsObject* window) {
    std::vector<std::string> names;
    if (window != nullptr && GetClassInfo(window->GetClassName(), nullptr)) {
        names.push_back(window->GetClassName());
    }
    return names;
}

} // namespace

TApplication::TApplication(std::string_view name, HINSTANCE instance, HINSTANCE prevInstance,
                           std::string_view cmdLine, int cmdShow)
    : Name(name), hInstance(instance), hPrevInstance(prevInstance), CmdLine(cmdLine),
      CmdShow(cmdShow) {}

TApplication::~TApplication() {
    // Collected first, because the window object itself supplies the class name; unregistering
    // waits until that object is deleted, as a class must outlive its windows.
    const std::vector<std::string> classes = DescribedClassNames(MainWindow);
    delete MainWindow;
    MainWindow = nullptr;
    for (const std::string& name : classes) {
        UnregisterClass(name);
    }
}

void TApplication::Run() {
    CreateMainWindow();
    if (MainWindow != nullptr) {
        // Stored back because MakeWindow deletes the object on failure; the destructor would
        // otherwise delete the old pointer again.
        MainWindow = MakeWindow(MainWindow);
    }
    if (MainWindow == nullptr) {
        MessageBox(nullptr, "Cannot create the main window.", "Error", MB_ICONSTOP);
        Status = EM_INVALIDMAINWINDOW;
        return;
    }
    ShowWindow(MainWindow->HWindow, CmdShow);
    Status = MessageLoop();
}

void TApplication::CreateMainWindow() {
    MainWindow = new TWindow(nullptr, Name);
}

TWindowsObject* TApplication::MakeWindow(TWindowsObject* window) {
    if (window == nullptr || !window->Create()) {
        delete window;
        return nullptr;
    }
    return window;
}

int TApplication::MessageLoop() {
    return Backend().RunMessageLoop([this] { OnIdle(); });
}

void PostQuitMessage(int status) {
    Backend().PostQuit(status);
}
