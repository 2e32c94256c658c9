/*
 * Turns the icon's colour cells into the bytes of a PNG or the text of an SVG. For a PNG,
 * ScaledPixels averages the cells into pixels, PngOf puts a filter byte before each row,
 * ZlibStored wraps the rows and AddChunk frames the result with length and checksum. The SVG takes
 * the cells as they are, without scaling. Everything is built in memory and returned; writing
 * files is left to the caller.
 */
#include "packaging/icon_files.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

using TBytes = std::vector<std::uint8_t>;

// How much of the cell [cell * size, (cell + 1) * size) the pixel [pixel * side, (pixel + 1) *
// side) covers, both in units of 1 / (side * size) of the icon's width.
long Overlap(int pixel, int cell, int side, int size) {
    // Working in these units keeps the arithmetic in whole numbers. With 32 cells scaled to 48
    // pixels, pixel 1 spans 32 to 64, cell 0 spans 0 to 48 and cell 1 spans 48 to 96, so the pixel
    // covers 16 of each.
    const long start = std::max(static_cast<long>(pixel) * side, static_cast<long>(cell) * size);
    const long end =
        std::min(static_cast<long>(pixel + 1) * side, static_cast<long>(cell + 1) * size);
    // A pixel and a cell that lie apart give a negative difference, which counts as no cover.
    return std::max(0L, end - start);
}

std::array<std::uint8_t, 3> Channels(COLORREF color) {
    return {GetRValue(color), GetGValue(color), GetBValue(color)};
}

void AddPixel(TBytes& out, const TIconResource& icon, int x, int y, int size) {
    std::array<long, 3> sum{};
    for (int row = 0; row < icon.Height; ++row) {
        const long down = Overlap(y, row, icon.Height, size);
        // A row the pixel does not touch has no weight, so its columns are skipped.
        for (int column = 0; down != 0 && column < icon.Width; ++column) {
            const long weight = down * Overlap(x, column, icon.Width, size);
            const auto cell =
                Channels(icon.Pixels[static_cast<std::size_t>(row * icon.Width + column)]);
            for (std::size_t c = 0; c < sum.size(); ++c) {
                sum[c] += weight * cell[c];
            }
        }
    }
    // The overlaps of one pixel add up to icon.Width across and icon.Height down, so the weights
    // total their product at any output size.
    const long total = static_cast<long>(icon.Width) * icon.Height;
    for (long channel : sum) {
        // Half the total is added to round to the nearest value. For 32 x 32 cells, a pixel half
        // black and half white sums to 130560; with 512 added and divided by 1024 that gives 128.
        out.push_back(static_cast<std::uint8_t>((channel + total / 2) / total));
    }
}

// Sums from the given position to the end, which lets AddChunk leave out the length field and all
// earlier chunks. The table is built once, at the first call.
std::uint32_t Crc32(const TBytes& bytes, std::size_t from) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < entries.size(); ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc = table[(crc ^ bytes[i]) & 0xFFU] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

std::uint32_t Adler32(const TBytes& bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : bytes) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result.
        a = (a + byte) % 65521U;
        b = (b + a) % 65521U;
    }
    return (b << 16) | a;
}

void AddBigEndian(TBytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The type is four letters and a closing NUL that is not written. The length counts the data
// alone, while the checksum covers type and data.
void AddChunk(TBytes& out, const char (&type)[5], const TBytes& data) {
    AddBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    AddBigEndian(out, Crc32(out, typeAt));
}

// A zlib stream of stored blocks: no compression, so no library is needed to write it.
TBytes ZlibStored(const TBytes& raw) {
    // The two bytes of the zlib header: deflate with a 32 KiB window, and check bits that make the
    // pair, read as 0x7801, a multiple of 31.
    TBytes out = {0x78, 0x01};
    constexpr std::size_t BlockLimit = 65535;
    std::size_t at = 0;
    // Runs at least once, so that empty input still gets the final block a stream needs. A
    // 256-pixel picture has 256 * 769 = 196864 bytes and takes three full blocks and one of 259.
    do {
        const std::size_t length = std::min(BlockLimit, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        const auto length16 = static_cast<std::uint16_t>(length);
        // A stored block gives its length twice, plain and with the bits inverted, low byte first,
        // unlike the big-endian checksum at the end of the stream.
        const auto complement = static_cast<std::uint16_t>(~length16);
        for (std::uint16_t half : {length16, complement}) {
            out.push_back(static_cast<std::uint8_t>(half & 0xFFU));
            out.push_back(static_cast<std::uint8_t>(half >> 8));
        }
        out.insert(out.end(), raw.begin() + static_cast<long>(at),
                   raw.begin() + static_cast<long>(at + length));
        at += length;
    } while (at < raw.size());
    AddBigEndian(out, Adler32(raw));
    return out;
}

std::string HexColor(COLORREF color) {
    // Room for '#', six digits and the closing NUL.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    return text;
}

} // namespace

TBytes ScaledPixels(const TIconResource& icon, int size) {
    TBytes pixels;
    pixels.reserve(static_cast<std::size_t>(size * size * 3));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            AddPixel(pixels, icon, x, y, size);
        }
    }
    return pixels;
}

std::string PngOf(const TIconResource& icon, int size) {
    const TBytes pixels = ScaledPixels(icon, size);
    TBytes raw;
    const auto rowBytes = static_cast<std::size_t>(size * 3);
    for (std::size_t row = 0; row < static_cast<std::size_t>(size); ++row) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), pixels.begin() + static_cast<long>(row * rowBytes),
                   pixels.begin() + static_cast<long>((row + 1) * rowBytes));
    }
    TBytes header;
    AddBigEndian(header, static_cast<std::uint32_t>(size));
    AddBigEndian(header, static_cast<std::uint32_t>(size));
    // In the header's order: bit depth, colour type, compression, filter method, interlace.
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace

    TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AddChunk(png, "IHDR", header);
    AddChunk(png, "IDAT", ZlibStored(raw));
    AddChunk(png, "IEND", {});
    return std::string(png.begin(), png.end());
}

std::string SvgOf(const TIconResource& icon) {
    const std::string width = std::to_string(icon.Width);
    const std::string height = std::to_string(icon.Height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + ' ' + height +
                      "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < icon.Height; ++y) {
        const COLORREF* row = icon.Pixels.data() + static_cast<std::size_t>(y * icon.Width);
        // Has no step of its own: x jumps to the end of the run. A row of two red cells and a blue
        // one gives a rectangle of width 2 at 0 and one of width 1 at 2.
        for (int x = 0; x < icon.Width;) {
            int end = x + 1;
            while (end < icon.Width && row[end] == row[x]) {
                ++end;
            }
            svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                   "\" width=\"" + std::to_string(end - x) + "\" height=\"1\" fill=\"" +
                   HexColor(row[x]) + "\"/>\n";
            x = end;
        }
    }
    return svg + "</svg>\n";
}
