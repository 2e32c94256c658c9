// The icon's files as the build draws them from their one source: a PNG of each size for the
// icon theme, the 16- and 32-pixel ones hinted and the larger ones detailed, and the Windows
// icon file holding those same pictures.

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::vector<int> Sizes = {FERROX_ICON_SIZES};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ThemePng(int size) {
    const std::string side = std::to_string(size);
    return ReadWhole(std::string(FERROX_ICON_THEME) + "/" + side + "x" + side + "/apps/ferrox.png");
}

QImage Decoded(const std::string& png) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                       "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

struct TLook {
    int Colours = 0;
    int PartlyClear = 0; // pixels neither opaque nor clear: smoothed edges
    bool CornerClear = false;
};

TLook LookOf(const QImage& image) {
    TLook look;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            colours.insert(pixel);
            look.PartlyClear += qAlpha(pixel) != 0 && qAlpha(pixel) != 255 ? 1 : 0;
        }
    }
    look.Colours = static_cast<int>(colours.size());
    look.CornerClear = qAlpha(image.pixel(0, 0)) == 0;
    return look;
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

TEST(IconFiles, EachSizeIsDrawnForItself) {
    ASSERT_EQ(Sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
    for (int size : Sizes) {
        SCOPED_TRACE(size);
        const QImage image = Decoded(ThemePng(size));
        ASSERT_EQ(image.size(), QSize(size, size)) << "no PNG of its size";
        const TLook look = LookOf(image);
        if (size <= 32) {
            // Hinted: square, every edge on a pixel, no smoothing, only the drawing's seven
            // colours, so that nothing is blurred at the sizes a menu and a title bar show.
            EXPECT_FALSE(look.CornerClear);
            EXPECT_EQ(look.PartlyClear, 0);
            EXPECT_LE(look.Colours, 7);
        } else {
            // Detailed: rounded, shaded and smoothed, not the small picture scaled up.
            EXPECT_TRUE(look.CornerClear);
            EXPECT_GT(look.PartlyClear, 0);
            EXPECT_GT(look.Colours, 64);
        }
    }
    // The two hinted drawings are each their own, not one scaled to the other's size.
    const QImage small = Decoded(ThemePng(16));
    const QImage halved = Decoded(ThemePng(32)).scaled(16, 16);
    EXPECT_NE(small, halved);
}

TEST(IconFiles, TheWindowsIconFileHoldsTheThemesPictures) {
    const std::string ico = ReadWhole(FERROX_ICON_FILE);
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(Little(ico, 0, 2), 0u);
    EXPECT_EQ(Little(ico, 2, 2), 1u) << "not an icon";
    ASSERT_EQ(Little(ico, 4, 2), Sizes.size());
    ASSERT_GE(ico.size(), 6 + 16 * Sizes.size());
    for (std::size_t i = 0; i < Sizes.size(); ++i) {
        SCOPED_TRACE(Sizes[i]);
        const std::size_t entry = 6 + 16 * i;
        // A side of 256 is written as 0.
        const auto side = static_cast<std::uint32_t>(Sizes[i] % 256);
        EXPECT_EQ(Little(ico, entry, 1), side);
        EXPECT_EQ(Little(ico, entry + 1, 1), side);
        EXPECT_EQ(Little(ico, entry + 6, 2), 32u) << "bits per pixel";
        const std::uint32_t length = Little(ico, entry + 8, 4);
        const std::uint32_t offset = Little(ico, entry + 12, 4);
        ASSERT_LE(std::size_t{offset} + length, ico.size());
        EXPECT_EQ(ico.substr(offset, length), ThemePng(Sizes[i]));
    }
}

} // namespace
