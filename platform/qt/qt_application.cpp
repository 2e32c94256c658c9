// The toolkit's application object: made once and kept for the life of the process (the
// toolkit allows only one). It is never destroyed: taking it down among the process's other
// static objects at exit would reach into parts of the toolkit that are already gone.

#include "platform/qt/qt_desktop.h"

#include <QApplication>
#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// Where processors are handed out sparingly (in a virtual machine, say), a new thread may wait
// on the processor of the thread that started it, taking turns with the toolkit's start, until
// the system next spreads its load: milliseconds later. The font thread is sent to the other
// processors at once.
void KeepOffThisProcessor(std::thread& thread) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int current = sched_getcpu();
    if (current < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) < 2) {
        return;
    }
    CPU_CLR(static_cast<unsigned>(current), &allowed);
    pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
}

// Learning the system's fonts is the slowest part of the toolkit's start, and the first box
// needs them. So a thread of its own reads the font configuration while the toolkit starts, and
// fills the toolkit's font database as soon as the toolkit is up, while the main window is made.
// Both may be used from any thread: the database makes every other asker wait until it is
// ready, and a configuration read twice at the same moment costs only the time.
class TFontWarmer {
public:
    void Start() {
        try {
            Thread = std::thread([this] {
                FcInit();
                ToolkitUp.wait(false);
                QFontDatabase::families();
            });
            KeepOffThisProcessor(Thread);
        } catch (const std::system_error&) {
            // The first text to be laid out fills it instead.
        }
    }
    void Ready() {
        ToolkitUp = true;
        ToolkitUp.notify_one();
    }
    ~TFontWarmer() {
        Ready();
        if (Thread.joinable()) {
            Thread.join();
        }
    }

private:
    std::atomic<bool> ToolkitUp{false};
    std::thread Thread;
};

} // namespace

void StartDesktopToolkit(int& argc, char** argv) {
    if (QApplication::instance() == nullptr) {
        static TFontWarmer fonts;
        fonts.Start();
        static QApplication* const application = new QApplication(argc, argv);
        static_cast<void>(application);
        QApplication::setQuitOnLastWindowClosed(false);
        fonts.Ready();
    }
}

std::unique_ptr<TBackend> MakeDesktopBackend(int& argc, char** argv, TDesktopOptions options) {
    StartDesktopToolkit(argc, argv);
    return std::make_unique<TQtBackend>(options);
}
