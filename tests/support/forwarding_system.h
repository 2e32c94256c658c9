/*
 * Each override hands its arguments unchanged to the same method of Next and gives back the result
 * as it came, so an object of this class behaves like the system behind it. A test derives from it
 * and overrides single calls; such an override can still reach Next's behaviour by calling the
 * base method. The calls do not pass through one another here, so steering one leaves the related
 * ones alone.
 */
#pragma once
// A system that passes every call on to another one (the build's own unless told), for a test
// to override just the calls it wants to steer and put in front with TSystemOverride.

#include "system/system.h"

class TForwardingSystem : public TSystem {
public:
    // The reference is kept, not a copy, so next has to outlive this object. Passing another
    // TForwardingSystem by its own type selects the copy constructor, which shares that object's
    // Next; pass it as a TSystem& to stack the two.
    explicit TForwardingSystem(TSystem& next = NativeSystem()) : Next(next) {}

    TOpenResult Open(const std::string& path, TOpenMode mode) override {
        return Next.Open(path, mode);
    }
    // Next fills the caller's buffer directly, so an override that changes what was read has to do
    // so after this call returns.
    TReadResult Read(TFileHandle file, char* into, std::size_t count) override {
        return Next.Read(file, into, count);
    }
    int Write(TFileHandle file, std::string_view bytes) override { return Next.Write(file, bytes); }
    // Goes to Next.WriteAt and not through Write above, so a test that steers writes to a file
    // handle has to override both.
    int WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) override {
        return Next.WriteAt(file, offset, bytes);
    }
    int Rewind(TFileHandle file) override { return Next.Rewind(file); }
    int SetMode(TFileHandle file, std::uint32_t mode) override { return Next.SetMode(file, mode); }
    void StartWriteback(TFileHandle file, std::int64_t offset, std::int64_t length) override {
        Next.StartWriteback(file, offset, length);
    }
    int Sync(TFileHandle file) override { return Next.Sync(file); }
    int Close(TFileHandle file) override { return Next.Close(file); }
    TFileStatus Status(TFileHandle file) override { return Next.Status(file); }
    int TryLock(TFileHandle file) override { return Next.TryLock(file); }
    int Unlock(TFileHandle file) override { return Next.Unlock(file); }
    int KeepWritersOut(TFileHandle file) override { return Next.KeepWritersOut(file); }
    // Overriding this changes the answer only; Remove still does whatever Next does.
    bool RemovesOpenFiles() override { return Next.RemovesOpenFiles(); }

    TFileStatus PathStatus(const std::string& path, TLinks links) override {
        return Next.PathStatus(path, links);
    }
    int CheckWritable(const std::string& path) override { return Next.CheckWritable(path); }
    int Replace(const std::string& from, const std::string& to) override {
        return Next.Replace(from, to);
    }
    int Remove(const std::string& path) override { return Next.Remove(path); }
    int SyncDirectory(const std::string& directory) override {
        return Next.SyncDirectory(directory);
    }
    TListing ListDirectory(const std::string& directory) override {
        return Next.ListDirectory(directory);
    }
    int MakeDirectory(const std::string& path) override { return Next.MakeDirectory(path); }
    int RemoveEmptyDirectory(const std::string& path) override {
        return Next.RemoveEmptyDirectory(path);
    }
    int HardLink(const std::string& existing, const std::string& newPath) override {
        return Next.HardLink(existing, newPath);
    }
    TPathResult AbsolutePath(const std::string& path) override { return Next.AbsolutePath(path); }
    std::string ParentDirectory(const std::string& path) override {
        return Next.ParentDirectory(path);
    }

    long long ProcessId() override { return Next.ProcessId(); }
    unsigned UsableProcessors() override { return Next.UsableProcessors(); }
    TInstant Now() override { return Next.Now(); }
    // A test that overrides Now with its own clock leaves this wait to Next unless it overrides
    // Pause too.
    void Pause(int milliseconds) override { Next.Pause(milliseconds); }
    std::tm LocalDateTimeNow() override { return Next.LocalDateTimeNow(); }

    bool IsTerminal(std::FILE* stream) override { return Next.IsTerminal(stream); }
    int TerminalWidth(std::FILE* stream) override { return Next.TerminalWidth(stream); }
    std::optional<std::string> HomeDirectory() override { return Next.HomeDirectory(); }
    std::optional<std::string> StateDirectory() override { return Next.StateDirectory(); }
    TProgramArguments ProgramArguments(int argc, char** argv) override {
        return Next.ProgramArguments(argc, argv);
    }
    int WriteText(std::FILE* stream, std::string_view text) override {
        return Next.WriteText(stream, text);
    }
    std::optional<std::string> ReadLine(std::FILE* stream) override {
        return Next.ReadLine(stream);
    }
    void CatchInterruptions() override { Next.CatchInterruptions(); }
    int Interruption() override { return Next.Interruption(); }
    // Nothing is noted in this object: the signal goes to Next, which Interruption above asks as
    // well.
    void NoteInterruption(int signal) override { Next.NoteInterruption(signal); }
    void KeepInterruptionsOffThisThread() override { Next.KeepInterruptionsOffThisThread(); }

private:
    // Not owned. As a reference it cannot be pointed elsewhere after construction, and it makes
    // the class non-assignable.
    TSystem& Next;
};
