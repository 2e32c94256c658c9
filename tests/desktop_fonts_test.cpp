// The fonts the desktop program learns on its font thread are the ones the font library's own
// start would have given it: the same font files, and the same face for the dialogs' text.

#include "platform/qt/qt_desktop.h"
#include "tests/support/desktop_session.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Collects the path of each font file a configuration knows; a null config means the library's
// current one. The empty pattern matches every font, and the set folds together faces that share
// one file.
std::set<std::string> FontFiles(FcConfig* config) {
    FcPattern* all = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(config, all, wanted);
    std::set<std::string> files;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            // The string belongs to the font set, so it is copied before the set is destroyed.
            files.insert(reinterpret_cast<const char*>(file));
        }
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(all);
    return files;
}

std::string FamilyMatched(FcConfig* config, const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    // Matching expects the configuration's substitutions first and the defaults second; without
    // them a generic name such as serif would not resolve by the configured rules.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string family;
    FcChar8* text = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch) {
        family = reinterpret_cast<const char*>(text);
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

TEST(DesktopFonts, AreTheFontLibrarysOwn) {
    // The session comes first, since the null configuration compared below is the one in force
    // once the desktop has started.
    TDesktopSession session;
    ASSERT_FALSE(QFontDatabase::families().isEmpty());
    // Loads a separate configuration without making it current, so the two can be compared; the
    // test owns it and destroys it at the end.
    FcConfig* own = FcInitLoadConfigAndFonts();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(FontFiles(nullptr), FontFiles(own));
    for (const char* name : {"sans-serif", "serif", "monospace", "sans-serif:bold"}) {
        EXPECT_EQ(FamilyMatched(nullptr, name), FamilyMatched(own, name)) << name;
    }
    const QFontInfo dialogFace(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    EXPECT_EQ(dialogFace.family().toStdString(), FamilyMatched(own, "sans-serif"));
    FcConfigDestroy(own);
}

} // namespace
