// The toolkit's application object: made once and kept for the life of the process (the
// toolkit allows only one). It is never destroyed: taking it down among the process's other
// static objects at exit would reach into parts of the toolkit that are already gone.

#include "platform/qt/qt_desktop.h"

#include <QApplication>
#include <QFontDatabase>

#include <memory>
#include <system_error>
#include <thread>

namespace {

// Learning the system's fonts is the slowest part of the toolkit's start, and the first box
// needs them. The font database may be asked from any thread, and makes every other asker wait
// until it is ready, so it is filled beside the main window's making instead of after it.
class TFontWarmer {
public:
    void Start() {
        try {
            Thread = std::thread([] { QFontDatabase::families(); });
        } catch (const std::system_error&) {
            // The first text to be laid out fills it instead.
        }
    }
    ~TFontWarmer() {
        if (Thread.joinable()) {
            Thread.join();
        }
    }

private:
    std::thread Thread;
};

} // namespace

void StartDesktopToolkit(int& argc, char** argv) {
    if (QApplication::instance() == nullptr) {
        static QApplication* const application = new QApplication(argc, argv);
        static_cast<void>(application);
        QApplication::setQuitOnLastWindowClosed(false);
        static TFontWarmer fonts;
        fonts.Start();
    }
}

std::unique_ptr<TBackend> MakeDesktopBackend(int& argc, char** argv, TDesktopOptions options) {
    StartDesktopToolkit(argc, argv);
    return std::make_unique<TQtBackend>(options);
}
