#include "platform/qt/font_warmer.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <system_error>

namespace {

bool HasCacheFolders(FcConfig* config) {
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (folders == nullptr) {
        return false;
    }
    const bool any = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return any;
}

// The library's own start also reads the description of every configuration file that is
// available but not in use, which doubles the reading. Here only the configuration in use is
// read: the same rules and the same fonts in half the time. Anything unusual (no configuration
// file, no cache folder, another root) is left to the library's own start and its fallbacks.
void LoadFontConfiguration() {
    if (std::getenv("FONTCONFIG_SYSROOT") == nullptr) {
        FcConfig* config = FcConfigCreate();
        FcChar8* file = config != nullptr ? FcConfigGetFilename(config, nullptr) : nullptr;
        const bool loaded = file != nullptr && FcConfigParseAndLoad(config, nullptr, FcTrue) &&
                            HasCacheFolders(config) && FcConfigSetCurrent(config);
        if (file != nullptr) {
            FcStrFree(file);
        }
        if (config != nullptr) {
            FcConfigDestroy(config); // once current, the library holds a reference of its own
        }
        if (loaded) {
            return;
        }
    }
    FcInit();
}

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

} // namespace

// Fontconfig and the toolkit's font database may both be used from any thread, and the
// database makes every other asker wait until it is filled. Should the toolkit ask fontconfig
// before the configuration here is in place, it reads one of its own, and this one replaces
// it: the library counts who holds which.
void TFontWarmer::Start() {
    try {
        Thread = std::thread([this] {
            LoadFontConfiguration();
            ToolkitUp.wait(false);
            QFontDatabase::families();
        });
        KeepOffThisProcessor(Thread);
    } catch (const std::system_error&) {
        // The first text to be laid out fills it instead.
    }
}

void TFontWarmer::ToolkitReady() {
    ToolkitUp = true;
    ToolkitUp.notify_one();
}

TFontWarmer::~TFontWarmer() {
    ToolkitReady();
    if (Thread.joinable()) {
        Thread.join();
    }
}
