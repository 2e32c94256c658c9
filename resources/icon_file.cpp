// Writes the program icon (resource 100) as a Windows .ico file, for the Windows build's
// resource compiler: the picture of program_icon.cpp, so the icon is drawn in one place only.
// Built and run on the build machine.
//
//   icon_file OUT.ico

#include "resources/program_icon.h"
#include "resources/program_resources.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int BitsPerPixel = 4;
constexpr std::size_t PaletteSize = 16;

void PutWord(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

std::vector<COLORREF> PaletteOf(const TIconResource& icon) {
    std::vector<COLORREF> palette;
    for (COLORREF pixel : icon.Pixels) {
        if (std::find(palette.begin(), palette.end(), pixel) == palette.end()) {
            palette.push_back(pixel);
        }
    }
    return palette;
}

// A 4-bit bitmap with its palette and an all-clear mask; rows go from the bottom up.
std::string IconImage(const TIconResource& icon, const std::vector<COLORREF>& palette) {
    const auto width = static_cast<std::uint32_t>(icon.Width);
    const auto height = static_cast<std::uint32_t>(icon.Height);
    const std::uint32_t colorRow = (width * BitsPerPixel / 8 + 3) / 4 * 4;
    const std::uint32_t maskRow = (width / 8 + 3) / 4 * 4;
    std::string image;
    PutWord(image, 40, 4);         // size of the header
    PutWord(image, width, 4);      // width
    PutWord(image, height * 2, 4); // the picture and its mask
    PutWord(image, 1, 2);          // planes
    PutWord(image, BitsPerPixel, 2);
    PutWord(image, 0, 4); // no compression
    PutWord(image, (colorRow + maskRow) * height, 4);
    PutWord(image, 0, 4);
    PutWord(image, 0, 4);
    PutWord(image, PaletteSize, 4);
    PutWord(image, 0, 4);
    for (std::size_t i = 0; i < PaletteSize; ++i) {
        const COLORREF color = i < palette.size() ? palette[i] : 0;
        // Blue, green, red, reserved; COLORREF holds red in its lowest byte.
        image += static_cast<char>((color >> 16) & 0xFFu);
        image += static_cast<char>((color >> 8) & 0xFFu);
        image += static_cast<char>(color & 0xFFu);
        image += '\0';
    }
    for (std::uint32_t row = height; row-- > 0;) {
        std::string bits(colorRow, '\0');
        for (std::uint32_t x = 0; x < width; ++x) {
            const COLORREF pixel = icon.Pixels[row * width + x];
            const auto index = static_cast<unsigned>(
                std::find(palette.begin(), palette.end(), pixel) - palette.begin());
            const unsigned shift = x % 2 == 0 ? 4 : 0;
            bits[x / 2] =
                static_cast<char>(static_cast<unsigned char>(bits[x / 2]) | (index << shift));
        }
        image += bits;
    }
    image.append(maskRow * height, '\0');
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: icon_file OUT.ico\n", stderr);
        return 2;
    }
    const TIconResource icon = ProgramIcon(ProgramIconId);
    const std::vector<COLORREF> palette = PaletteOf(icon);
    if (palette.size() > PaletteSize || icon.Width > 255 || icon.Height > 255) {
        std::fputs("icon_file: the icon does not fit a 16-colour icon file\n", stderr);
        return 1;
    }
    const std::string image = IconImage(icon, palette);
    std::string file;
    PutWord(file, 0, 2); // reserved
    PutWord(file, 1, 2); // an icon
    PutWord(file, 1, 2); // one image
    file += static_cast<char>(icon.Width);
    file += static_cast<char>(icon.Height);
    file += static_cast<char>(PaletteSize);
    file += '\0';
    PutWord(file, 1, 2);
    PutWord(file, BitsPerPixel, 2);
    PutWord(file, static_cast<std::uint32_t>(image.size()), 4);
    PutWord(file, 6 + 16, 4); // the image follows the directory
    file += image;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "icon_file: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
