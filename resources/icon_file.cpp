// Packs the program's icon pictures, one PNG file per size, into a Windows .ico file for the
// resource compiler, each picture as it is: an icon file may hold PNG images, which every
// Windows since Vista (and Wine) reads at any size. The pictures are drawn from the icon's one
// source (cmake/Icons.cmake), so the .ico has exactly the sizes the Linux icon theme has. Built
// and run on the build machine.
//
//   icon_file OUT.ico SIZE.png...

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void PutWord(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

struct TPicture {
    std::string Png;
    std::uint32_t Side = 0;
};

// A PNG file's picture and its side, from its header chunk; none unless it is a square PNG of
// 1 to 256 pixels, the sizes an icon file can name.
bool ReadPicture(const char* path, TPicture& picture) {
    std::ifstream in(path, std::ios::binary);
    picture.Png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static const std::string Signature = "\x89PNG\r\n\x1a\n";
    if (!in.is_open() || in.bad() || picture.Png.size() < 24 ||
        picture.Png.compare(0, 8, Signature) != 0 || picture.Png.compare(12, 4, "IHDR") != 0) {
        std::fprintf(stderr, "icon_file: %s is no PNG file\n", path);
        return false;
    }
    picture.Side = BigEndian(picture.Png, 16);
    if (picture.Side != BigEndian(picture.Png, 20) || picture.Side == 0 || picture.Side > 256) {
        std::fprintf(stderr, "icon_file: %s is not a square of 1 to 256 pixels\n", path);
        return false;
    }
    return true;
}

// The icon directory, then the pictures in the order given.
std::string IconFile(const std::vector<TPicture>& pictures) {
    std::string file;
    PutWord(file, 0, 2); // reserved
    PutWord(file, 1, 2); // an icon
    PutWord(file, static_cast<std::uint32_t>(pictures.size()), 2);
    auto offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (const TPicture& picture : pictures) {
        // A side of 256 is written as 0.
        const auto side = static_cast<char>(picture.Side & 0xFFu);
        file += side;
        file += side;
        file += '\0'; // no palette
        file += '\0';
        PutWord(file, 1, 2);  // planes
        PutWord(file, 32, 2); // bits per pixel, as the PNG's colour and alpha give them
        PutWord(file, static_cast<std::uint32_t>(picture.Png.size()), 4);
        PutWord(file, offset, 4);
        offset += static_cast<std::uint32_t>(picture.Png.size());
    }
    for (const TPicture& picture : pictures) {
        file += picture.Png;
    }
    return file;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: icon_file OUT.ico SIZE.png...\n", stderr);
        return 2;
    }
    std::vector<TPicture> pictures(static_cast<std::size_t>(argc - 2));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!ReadPicture(argv[i + 2], pictures[i])) {
            return 1;
        }
    }
    const std::string file = IconFile(pictures);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "icon_file: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
