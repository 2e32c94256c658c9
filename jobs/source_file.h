#pragma once
// A job's source file, read line by line in large blocks. A line ends at LF or CR LF; the line
// end is never part of the line. A Ctrl-Z byte ends the text of the file, as in DOS text files.
// Lines are returned whole, whatever their length.

#include "system/system.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TSourceFile {
public:
    TSourceFile() = default;
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;
    ~TSourceFile();

    // mode "r" reads; "r+b" also allows rewriting bytes in place. Only regular files open.
    // 0 or -1.
    int Open(const char* path, const char* mode);
    bool IsOpen() const { return File.IsOpen(); }
    explicit operator bool() const { return IsOpen(); }
    // Why the last Open failed, as an errno code (EINVAL for a file that is no regular one); 0
    // after a successful one.
    int OpenError() const { return Error; }
    // The last Open failed because another program holds the file (EBUSY).
    bool InUse() const { return Error == EBUSY; }
    // Keeps other programs from writing the file while it stays open ("r+b" only; see
    // TSystem::KeepWritersOut): 0, or EBUSY while one holds a lock on it.
    int KeepWritersOut();

    // The next line, valid until the next call. False at the end of the text or on a read
    // error; Failed() tells the two apart.
    bool ReadLine(std::string_view& line);
    // From now on a CR alone ends a line too, as files from machines that write no LF have it.
    void EndLinesAtLoneCr() { LoneCrEndsLine = true; }
    bool Failed() const { return ReadError; }
    // The bytes already read behind the last line returned, valid until the next call; the
    // file may hold more. For looking ahead only: reading goes on with ReadLine.
    std::string_view Buffered() const {
        return End > Begin ? std::string_view(Buffer.data() + Begin, End - Begin)
                           : std::string_view();
    }
    // Reads on until at least count bytes are buffered behind the last line, or the text ends,
    // or reading fails (which ReadLine then reports, once the buffered bytes are taken).
    void Prefill(std::size_t count);
    // Takes the first count bytes of Buffered() as read; ReadLine goes on behind them.
    void Consume(std::size_t count) { Begin += count < End - Begin ? count : End - Begin; }
    // The same for bytes that the caller takes away to sum itself, maybe on other threads: it
    // joins their sums in order with JoinSum, or puts them back.
    void HandOver(std::size_t count);
    void JoinSum(std::uint32_t crc, std::size_t length);
    // Bytes handed over that go back in front of Buffered(), to be read again, as they were.
    void PutBack(std::string_view bytes);
    // Starts reading again from the first byte.
    int Rewind();
    // From the byte behind the last line returned on, every byte of the file is summed with
    // CRC-32, a Ctrl-Z and the bytes behind it too, so that the sum is of the file as it lies on
    // disk. Bytes are summed as they leave the buffer, taken or not. Until the next Rewind or
    // Open.
    void StartSum();
    // Reads on to the end of the file, past a Ctrl-Z, and gives the sum of the bytes since
    // StartSum; none when reading failed or nothing was summed. ReadLine then returns only what
    // was read before.
    std::optional<std::uint32_t> SumToEnd();

    // Writes bytes at an offset of the file ("r+b" only) and makes them durable. 0 or -1.
    int WriteAt(std::int64_t offset, std::string_view bytes);
    // The file's identity and size when it was opened.
    TFileIdentity Identity() const { return OpenedIdentity; }
    std::int64_t Size() const { return OpenedSize; }
    // What the open file is now: its size, its identity.
    TFileStatus StatusNow() const;

    // 0, or -1 when closing failed. Closing a closed file does nothing.
    int Close();

private:
    // The buffer up to the end of the bytes read, from its first byte: searches take places in
    // it. (An empty buffer has no storage yet; the view is then empty.)
    std::string_view BytesRead() const { return std::string_view(Buffer.data(), End); }
    void ResetReading();
    void SumTaken();
    bool Fill();
    bool ReadLineEndingAtCr(std::string_view& line);
    bool TakeLastLine(std::string_view& line);

    TFileHandle File;
    bool ReadError = false;
    int Error = 0;
    bool TextEnded = false; // the end of the file or a Ctrl-Z has been reached
    bool LoneCrEndsLine = false;
    bool AtEnd = false;   // a read found the end of the file
    bool Summing = false; // StartSum was called
    std::uint32_t Sum = 0;
    std::size_t SummedTo = 0; // the bytes of Buffer before it are summed, or were never to be
    std::vector<char> Buffer;
    std::size_t Begin = 0;  // first byte not yet returned
    std::size_t End = 0;    // end of the bytes read into Buffer
    std::size_t RawEnd = 0; // the same with the bytes behind a Ctrl-Z
    TFileIdentity OpenedIdentity;
    std::int64_t OpenedSize = 0;
};
