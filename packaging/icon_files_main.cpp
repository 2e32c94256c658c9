// Writes the icon theme's files of the program's icon under a folder:
//   ferrox-icon-files DIR SIZE...  ->  DIR/<SIZE>x<SIZE>/apps/ferrox.png for each size,
//                                      DIR/scalable/apps/ferrox.svg

#include "jobs/system.h"
#include "packaging/icon_files.h"
#include "resources/program_icon.h"
#include "resources/program_resources.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The folders on the way to the file, made as needed; one that is there already serves.
void MakeFoldersFor(const std::string& path) {
    // The search starts behind the first character, so a leading slash does not yield an empty
    // folder name. "/a/b/c.png" makes "/a" and then "/a/b". Results are not looked at here; a
    // folder that could not be made shows when the file in it fails to open.
    for (std::size_t cut = path.find('/', 1); cut != std::string::npos;
         cut = path.find('/', cut + 1)) {
        NativeSystem().MakeDirectory(path.substr(0, cut));
    }
}

bool WriteFile(const std::string& path, const std::string& content) {
    MakeFoldersFor(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes what is still buffered, so the test after it catches a failed open, write or
    // flush alike.
    out.close();
    if (!out) {
        std::fprintf(stderr, "ferrox-icon-files: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: ferrox-icon-files DIR SIZE...\n");
        return 2;
    }
    const std::string theme(argv[1]);
    const TIconResource icon = ProgramIcon(ProgramIconId);
    bool written = WriteFile(theme + "/scalable/apps/ferrox.svg", SvgOf(icon));
    for (int i = 2; i < argc; ++i) {
        const std::string_view text(argv[i]);
        int size = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
        // The whole argument must be a number from 1 to 1024, so "48px" is refused. This ends the
        // run at once; files written for earlier arguments stay.
        if (error != std::errc() || end != text.data() + text.size() || size < 1 || size > 1024) {
            std::fprintf(stderr, "ferrox-icon-files: not a size: %s\n", argv[i]);
            return 2;
        }
        const std::string folder = std::string(text) + 'x' + std::string(text);
        // WriteFile stands before written, so an earlier failure does not keep the remaining sizes
        // from being written.
        written =
            WriteFile(theme + "/" + folder + "/apps/ferrox.png", PngOf(icon, size)) && written;
    }
    return written ? 0 : 1;
}
