// The icon theme's files of the program's icon: each PNG decodes to the icon's picture at its
// size, and the SVG's rectangles cover every cell once in the cell's colour.

#include "packaging/icon_files.h"
#include "resources/program_icon.h"
#include "resources/program_resources.h"

#include <QImage>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

QColor ColorOf(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QColor CellAt(const TIconResource& icon, int x, int y) {
    return ColorOf(icon.Pixels[static_cast<std::size_t>(y * icon.Width + x)]);
}

QImage Decoded(const std::string& png) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                       "PNG");
    return image;
}

TEST(IconFiles, EachPngIsTheIconAtItsSize) {
    const TIconResource icon = ProgramIcon(ProgramIconId);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image = Decoded(PngOf(icon, size));
        ASSERT_EQ(image.size(), QSize(size, size)) << "the PNG does not decode";
        // Where a pixel falls inside one cell, it is that cell's colour.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int left = x * icon.Width / size;
                const int top = y * icon.Height / size;
                const bool oneCell = (x + 1) * icon.Width <= (left + 1) * size &&
                                     (y + 1) * icon.Height <= (top + 1) * size;
                if (oneCell) {
                    ASSERT_EQ(image.pixelColor(x, y), CellAt(icon, left, top)) << x << ',' << y;
                }
            }
        }
    }
}

TEST(IconFiles, ASmallerPngAveragesTheCellsItCovers) {
    TIconResource icon;
    icon.Width = 2;
    icon.Height = 2;
    icon.Pixels = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255)};
    const QImage image = Decoded(PngOf(icon, 1));
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(128, 64, 128));
    // Three pixels over two cells: the middle one is half of each (the square's rows alike).
    icon.Height = 1;
    icon.Pixels = {RGB(0, 0, 0), RGB(200, 100, 50)};
    const std::vector<std::uint8_t> row = {0, 0, 0, 100, 50, 25, 200, 100, 50};
    std::vector<std::uint8_t> square;
    for (int i = 0; i < 3; ++i) {
        square.insert(square.end(), row.begin(), row.end());
    }
    EXPECT_EQ(ScaledPixels(icon, 3), square);
}

TEST(IconFiles, TheSvgCoversEveryCellOnceInItsColour) {
    const TIconResource icon = ProgramIcon(ProgramIconId);
    const std::string svg = SvgOf(icon);
    EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
    std::vector<int> covered(icon.Pixels.size(), 0);
    const std::regex rect(
        R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="1" fill="(#[0-9a-f]{6})"/>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
         ++it) {
        const int x = std::stoi((*it)[1]);
        const int y = std::stoi((*it)[2]);
        const int width = std::stoi((*it)[3]);
        for (int cell = x; cell < x + width; ++cell) {
            ASSERT_LT(cell, icon.Width);
            ++covered[static_cast<std::size_t>(y * icon.Width + cell)];
            EXPECT_EQ(QColor(QString::fromStdString((*it)[4])), CellAt(icon, cell, y))
                << cell << ',' << y;
        }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(covered.size()));
}

} // namespace
