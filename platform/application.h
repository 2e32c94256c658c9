#pragma once
// The application object of the window library: it makes the main window, shows it, runs the
// message loop with its idle hook and gives back the quit message's status.

#include "platform/win_types.h"

#include <string>
#include <string_view>

class TWindowsObject;

// The status of a run whose main window could not be made.
inline constexpr int EM_INVALIDMAINWINDOW = -3;

class TApplication {
public:
    TApplication(std::string_view name, HINSTANCE instance, HINSTANCE prevInstance,
                 std::string_view cmdLine, int cmdShow);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    // Destroys the main window object; the program's window classes go with it.
    virtual ~TApplication();

    // Main-window hook, window creation and display, then the message loop; leaves the result
    // in Status. Without a main window it says so, skips the loop, and Status is
    // EM_INVALIDMAINWINDOW.
    virtual void Run();
    // The main-window hook: the base makes a plain window titled with the application's name.
    virtual void CreateMainWindow();
    // Called whenever the message loop finds nothing waiting.
    virtual void OnIdle() {}

    // Creates the object's window; on failure it deletes the object and answers nullptr.
    TWindowsObject* MakeWindow(TWindowsObject* window);

    std::string Name;
    HINSTANCE hInstance = nullptr;
    HINSTANCE hPrevInstance = nullptr;
    std::string CmdLine;
    int CmdShow = 0;
    TWindowsObject* MainWindow = nullptr; // owned
    int Status = 0;

private:
    int MessageLoop();
};

