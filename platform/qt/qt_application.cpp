// The toolkit's application object: made once and kept for the life of the process (the
// toolkit allows only one). It is never destroyed: taking it down among the process's other
// static objects at exit would reach into parts of the toolkit that are already gone.

#include "platform/qt/qt_desktop.h"

#include <QApplication>
#include <QGuiApplication>

#include <memory>

void StartDesktopToolkit(int& argc, char** argv) {
    if (QApplication::instance() == nullptr) {
        static QApplication* const application = new QApplication(argc, argv);
        static_cast<void>(application);
        QApplication::setQuitOnLastWindowClosed(false);
        // Wayland desktops match the windows to the installed ferrox.desktop entry by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral("ferrox"));
    }
}

std::unique_ptr<TBackend> MakeDesktopBackend(int& argc, char** argv, TDesktopOptions options) {
    StartDesktopToolkit(argc, argv);
    return std::make_unique<TQtBackend>(options);
}
