// The fault program: the terminal program with a faulting system in front of the build's own. It
// counts the calls of the seam and, as the environment asks (faults.h), makes one of them fail,
// or stops or kills the process just before it, as the fault library does with the C library's
// calls where LD_PRELOAD exists. Built for the tests only.

#include "app/console_front_end.h"
#include "system/system.h"
#include "tests/faults/fault_settings.h"
#include "tests/support/forwarding_system.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

[[noreturn]] void KillSelf() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), FaultKillExitCode);
#else
    std::raise(SIGKILL);
#endif
    std::abort();
}

class TFaultingSystem : public TForwardingSystem {
public:
    TFaultingSystem() : Settings(ReadFaultSettings()) {
        if (const char* log = std::getenv(FaultLogVariable)) {
            Log = NativeSystem().Open(log, TOpenMode::Append).File;
        }
    }
    ~TFaultingSystem() override {
        if (Log.IsOpen()) {
            NativeSystem().Close(Log);
        }
    }

    TOpenResult Open(const std::string& path, TOpenMode mode) override {
        const bool creates = mode != TOpenMode::Read && mode != TOpenMode::Update;
        if (const int error = Count(FaultOpen, "Open", path, {}, creates)) {
            return {{}, error};
        }
        const TOpenResult opened = TForwardingSystem::Open(path, mode);
        if (opened.File.IsOpen()) {
            const std::lock_guard hold(Guard);
            Names[opened.File.Raw()] = path;
        }
        return opened;
    }
    int Write(TFileHandle file, std::string_view bytes) override {
        return Counted(FaultWrite, "Write", NameOf(file), {},
                       [&] { return TForwardingSystem::Write(file, bytes); });
    }
    int WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) override {
        return Counted(FaultWrite, "WriteAt", NameOf(file), {},
                       [&] { return TForwardingSystem::WriteAt(file, offset, bytes); });
    }
    int Sync(TFileHandle file) override {
        return Counted(FaultFsync, "Sync", NameOf(file), {},
                       [&] { return TForwardingSystem::Sync(file); });
    }
    int SyncDirectory(const std::string& directory) override {
        return Counted(FaultFsync, "SyncDirectory", directory, {},
                       [&] { return TForwardingSystem::SyncDirectory(directory); });
    }
    int Replace(const std::string& from, const std::string& to) override {
        return Counted(FaultRename, "Replace", from, to,
                       [&] { return TForwardingSystem::Replace(from, to); });
    }
    int MakeDirectory(const std::string& path) override {
        return Counted(FaultMkdir, "MakeDirectory", path, {},
                       [&] { return TForwardingSystem::MakeDirectory(path); });
    }
    int HardLink(const std::string& existing, const std::string& newPath) override {
        return Counted(FaultLink, "HardLink", existing, newPath,
                       [&] { return TForwardingSystem::HardLink(existing, newPath); });
    }
    // The handle is gone even when the close is made to fail.
    int Close(TFileHandle file) override {
        const int error = Count(FaultClose, "Close", NameOf(file));
        {
            const std::lock_guard hold(Guard);
            Names.erase(file.Raw());
        }
        const int closed = TForwardingSystem::Close(file);
        return error != 0 ? error : closed;
    }

private:
    std::string NameOf(TFileHandle file) {
        const std::lock_guard hold(Guard);
        const auto named = Names.find(file.Raw());
        return named != Names.end() ? named->second : "handle";
    }

    // The call passed on, unless it is the one to fail.
    template <typename Call>
    int Counted(int kind, const char* function, const std::string& file, const std::string& second,
                Call call) {
        const int error = Count(kind, function, file, second);
        return error != 0 ? error : call();
    }

    // Counts the call; the error it is to fail with, or 0.
    int Count(int kind, const char* function, const std::string& file,
              const std::string& second = {}, bool creates = false) {
        long nth = 0;
        {
            const std::lock_guard hold(Guard);
            nth = ++Counts[kind];
            if (Log.IsOpen()) {
                NativeSystem().Write(Log, std::string(FaultKindNames[kind]) + " " +
                                              std::to_string(nth) + " " + function + " " + file +
                                              (second.empty() ? "" : " " + second) + "\n");
            }
        }
        if (Settings.Kind != kind || Settings.Nth != nth) {
            return 0;
        }
        switch (Settings.Action) {
        case TFaultAction::Stop:
            Stop();
            return 0;
        case TFaultAction::Kill:
            KillSelf();
        case TFaultAction::Fail:
            return FaultError(Settings, kind, creates);
        case TFaultAction::Throw:
            throw std::runtime_error(FaultThrownText);
        case TFaultAction::None:
            break;
        }
        return 0;
    }

    static void Stop() {
        const char* marker = std::getenv(FaultStoppedVariable);
        const TOpenResult made =
            marker != nullptr ? NativeSystem().Open(marker, TOpenMode::CreateNew) : TOpenResult{};
        if (made.File.IsOpen()) {
            NativeSystem().Close(made.File);
            // A test that interrupts the stopped run waits until the program has taken its
            // signal: some builds run a handler late, and the run could finish first.
            const std::string noted = std::string(marker) + ".noted";
            bool told = false;
            while (StillStopped(marker)) {
                if (!told && NativeSystem().Interruption() != 0) {
                    const TOpenResult note = NativeSystem().Open(noted, TOpenMode::CreateNew);
                    told = note.File.IsOpen() && NativeSystem().Close(note.File) == 0;
                }
            }
        }
    }

    const TFaultSettings Settings;
    TFileHandle Log;
    std::mutex Guard;
    long Counts[FaultKindCount] = {};
    std::map<std::intptr_t, std::string> Names; // of the handles open now
};

} // namespace

int main(int argc, char** argv) {
    TFaultingSystem faulting;
    const TSystemOverride inFront(faulting);
    return ConsoleMain(argc, argv);
}
