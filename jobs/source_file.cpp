#include "jobs/source_file.h"

#include "jobs/byte_search.h"
#include "jobs/checksum.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t BlockSize = 1 << 20;
constexpr std::size_t SmallBlockSize = 4096;
constexpr char EndOfText = 0x1A; // Ctrl-Z

// A file smaller than a block is read in a block of about its own size, so that opening a short
// file costs no megabyte of memory; a file that grew since it was opened is still read to its
// end, in small blocks.
std::size_t ReadBlockFor(std::int64_t openedSize) {
    const auto size = static_cast<std::size_t>(openedSize > 0 ? openedSize : 0);
    return size >= BlockSize ? BlockSize : std::max(size + 1, SmallBlockSize);
}

} // namespace

TSourceFile::~TSourceFile() {
    Close();
}

int TSourceFile::Open(const char* path, const char* mode) {
    Close();
    const bool update = std::strchr(mode, '+') != nullptr;
    const TOpenResult opened = System().Open(path, update ? TOpenMode::Update : TOpenMode::Read);
    Error = opened.Error;
    if (opened.Error != 0) {
        return -1;
    }
    // Only regular files: a directory or a device in the file's place is refused as such.
    const TFileStatus info = System().Status(opened.File);
    if (info.Error != 0 || info.Type != TFileType::Regular) {
        Error = info.Error != 0 ? info.Error : EINVAL;
        System().Close(opened.File);
        return -1;
    }
    File = opened.File;
    OpenedIdentity = info.Identity;
    OpenedSize = info.Size;
    ResetReading();
    return 0;
}

void TSourceFile::ResetReading() {
    ReadError = false;
    TextEnded = false;
    AtEnd = false;
    Summing = false;
    Sum = 0;
    Begin = End = RawEnd = SummedTo = 0;
}

// Makes room behind the unread bytes and reads the next block; false when nothing more came.
bool TSourceFile::Fill() {
    if (TextEnded || !File.IsOpen()) {
        return false;
    }
    if (Begin > 0) {
        SumTaken();
        SummedTo = 0;
        std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
        End -= Begin;
        RawEnd = End; // nothing was dropped behind a Ctrl-Z while the text goes on
        Begin = 0;
    }
    const std::size_t block = ReadBlockFor(OpenedSize);
    if (Buffer.size() - End < block) {
        Buffer.resize(End + block);
    }
    const TReadResult got = System().Read(File, Buffer.data() + End, block);
    if (got.Error != 0) {
        ReadError = true;
        TextEnded = true;
        return false;
    }
    if (got.Bytes == 0) {
        TextEnded = true;
        AtEnd = true;
        return false;
    }
    const std::size_t fresh = got.Bytes;
    RawEnd = End + fresh;
    const char* stop = FindByte(Buffer.data() + End, fresh, EndOfText);
    if (stop != nullptr) {
        End = static_cast<std::size_t>(stop - Buffer.data());
        TextEnded = true;
        return true;
    }
    End += fresh;
    return true;
}

void TSourceFile::Prefill(std::size_t count) {
    while (End - Begin < count && Fill()) {
    }
}

bool TSourceFile::ReadLine(std::string_view& line) {
    if (LoneCrEndsLine) {
        return ReadLineEndingAtCr(line);
    }
    std::size_t searched = Begin;
    for (;;) {
        const std::size_t lineEnd = FindByteFrom(BytesRead(), searched, '\n');
        if (lineEnd < End) {
            std::size_t length = lineEnd - Begin;
            if (length > 0 && Buffer[lineEnd - 1] == '\r') {
                --length;
            }
            line = std::string_view(Buffer.data() + Begin, length);
            Begin = lineEnd + 1;
            return true;
        }
        const std::size_t unread = End - Begin;
        if (!Fill()) {
            break;
        }
        searched = Begin + unread;
    }
    return TakeLastLine(line);
}

// A CR that the buffer ends with may be the first half of a CR LF: the next byte decides.
bool TSourceFile::ReadLineEndingAtCr(std::string_view& line) {
    std::size_t searched = Begin;
    for (;;) {
        // The first LF or CR: the CR is looked for only before the LF, so that a file without
        // any is not searched to its end for every line.
        const std::size_t limit = FindByteFrom(BytesRead(), searched, '\n');
        const std::size_t at = FindByteFrom(BytesRead().substr(0, limit), searched, '\r');
        const bool crAtEnd = at + 1 == End && Buffer[at] == '\r' && !TextEnded;
        if (at < End && !crAtEnd) {
            const bool crLf = Buffer[at] == '\r' && at + 1 < End && Buffer[at + 1] == '\n';
            line = std::string_view(Buffer.data() + Begin, at - Begin);
            Begin = at + (crLf ? 2 : 1);
            return true;
        }
        const std::size_t unread = at - Begin;
        if (!Fill() && (ReadError || !crAtEnd)) {
            break;
        }
        // Either more bytes came, or the text ended and the CR stands alone.
        searched = Begin + unread;
    }
    return TakeLastLine(line);
}

bool TSourceFile::TakeLastLine(std::string_view& line) {
    if (ReadError || Begin == End) {
        return false;
    }
    // The last line of the text has no line end.
    std::size_t length = End - Begin;
    if (Buffer[End - 1] == '\r') {
        --length;
    }
    line = std::string_view(Buffer.data() + Begin, length);
    Begin = End;
    return true;
}

int TSourceFile::Rewind() {
    if (!File.IsOpen() || System().Rewind(File) != 0) {
        return -1;
    }
    ResetReading();
    return 0;
}

void TSourceFile::StartSum() {
    Summing = true;
    Sum = 0;
    SummedTo = Begin;
}

// Sums the bytes taken since the last sum.
void TSourceFile::SumTaken() {
    if (Summing && Begin > SummedTo) {
        Sum = Crc32(std::string_view(Buffer.data() + SummedTo, Begin - SummedTo), Sum);
    }
    SummedTo = Begin;
}

void TSourceFile::HandOver(std::size_t count) {
    SumTaken();
    Consume(count);
    SummedTo = Begin;
}

void TSourceFile::JoinSum(std::uint32_t crc, std::size_t length) {
    if (Summing) {
        Sum = Crc32Joined(Sum, crc, length);
    }
}

// Most often the bytes are still where they were taken from.
void TSourceFile::PutBack(std::string_view bytes) {
    if (bytes.size() <= Begin) {
        Begin -= bytes.size();
        std::memmove(Buffer.data() + Begin, bytes.data(), bytes.size());
    } else {
        Buffer.insert(Buffer.begin() + static_cast<std::ptrdiff_t>(Begin), bytes.begin(),
                      bytes.end());
        End += bytes.size();
        RawEnd += bytes.size();
    }
    SummedTo = Begin;
}

std::optional<std::uint32_t> TSourceFile::SumToEnd() {
    if (!File.IsOpen() || !Summing) {
        return std::nullopt;
    }
    // What the buffer still holds, a Ctrl-Z and the bytes read behind it among them.
    SumTaken();
    if (RawEnd > Begin) {
        Sum = Crc32(std::string_view(Buffer.data() + Begin, RawEnd - Begin), Sum);
    }
    Summing = false;
    std::vector<char> block(AtEnd || ReadError ? 0 : BlockSize);
    while (!AtEnd && !ReadError) {
        const TReadResult got = System().Read(File, block.data(), block.size());
        ReadError = got.Error != 0;
        AtEnd = got.Bytes == 0;
        Sum = Crc32(std::string_view(block.data(), ReadError ? 0 : got.Bytes), Sum);
    }
    TextEnded = true; // whatever Buffered() still holds stays; the file was read to its end
    return ReadError ? std::nullopt : std::optional<std::uint32_t>(Sum);
}

int TSourceFile::WriteAt(std::int64_t offset, std::string_view bytes) {
    if (!File.IsOpen() || System().WriteAt(File, offset, bytes) != 0) {
        return -1;
    }
    return System().Sync(File) == 0 ? 0 : -1;
}

int TSourceFile::KeepWritersOut() {
    return File.IsOpen() ? System().KeepWritersOut(File) : EBADF;
}

TFileStatus TSourceFile::StatusNow() const {
    TFileStatus closed;
    closed.Error = EBADF;
    return File.IsOpen() ? System().Status(File) : closed;
}

int TSourceFile::Close() {
    if (!File.IsOpen()) {
        return 0;
    }
    const TFileHandle file = File;
    File = TFileHandle();
    Buffer.clear();
    Buffer.shrink_to_fit();
    ResetReading();
    return System().Close(file) == 0 ? 0 : -1;
}
