#pragma once
// One desktop backend for a test, on Qt's offscreen platform: installed for the test's life,
// with the program's resources registered and the program's window class forgotten afterwards,
// so that every test describes and registers it afresh.

#include "app/link_window.h"
#include "platform/qt/qt_desktop.h"
#include "resources/program_resources.h"

#include <QApplication>

#include <memory>

inline int& DesktopArgc() {
    static int argc = 1;
    return argc;
}

inline char** DesktopArgv() {
    static char name[] = "ferrox";
    static char* argv[] = {name, nullptr};
    return argv;
}

class TDesktopSession {
public:
    explicit TDesktopSession(TDesktopOptions options = {})
        : Desktop(MakeDesktopBackend(DesktopArgc(), DesktopArgv(), options)) {
        RegisterProgramResources();
        Previous = SetBackend(Desktop.get());
    }
    ~TDesktopSession() {
        SetBackend(Previous);
        UnregisterClass(WindowClassName);
    }
    TDesktopSession(const TDesktopSession&) = delete;
    TDesktopSession& operator=(const TDesktopSession&) = delete;

    TQtBackend& Qt() { return static_cast<TQtBackend&>(*Desktop); }

private:
    std::unique_ptr<TBackend> Desktop;
    TBackend* Previous = nullptr;
};
