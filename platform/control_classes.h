#pragma once
// The registry of window classes: the window system's own ("Static") and the custom control
// classes of our stand-ins for the custom-control libraries ("BorDlg", "BorShade",
// "dewMeterControl", ...). A class makes the window procedure object of each new window.

#include "platform/window_record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view StaticClassName = "Static";
// The class of a window that the window library makes itself (a main window).
inline constexpr std::string_view PlainWindowClassName = "FerroxWindow";
// The dialog class of a template that names none.
inline constexpr std::string_view SystemDialogClassName = "#32770";

// A factory may refuse the creation data by answering nullptr; the window is then not made.
using TWindowProcFactory =
    std::function<std::unique_ptr<TWindowProc>(std::span<const std::uint8_t> createData)>;

// The window procedure of a class whose windows handle no messages of their own.
std::unique_ptr<TWindowProc> MakePlainWindowProc(std::span<const std::uint8_t> createData);

// Registers (or replaces) a window class. Returns false for an empty name or no factory. Names
// compare case-insensitively. "Static", "FerroxWindow", "#32770" and the custom control classes are
// registered the first time the registry is used.
bool RegisterControlClass(std::string_view className, TWindowProcFactory factory);
bool IsControlClassRegistered(std::string_view className);
// Makes the window procedure for a new window of the class; nullptr when it is not registered.
std::unique_ptr<TWindowProc> MakeWindowProc(std::string_view className,
                                            std::span<const std::uint8_t> createData);

// The name the window system gives a predefined control class byte of a dialog template
// (0x80 button, 0x81 edit, 0x82 static, ...); empty for an unknown byte.
std::string_view PredefinedClassName(std::uint8_t classByte);
