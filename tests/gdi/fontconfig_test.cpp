// Text draws alike whatever face fontconfig would pick: the fonts come from
// fixed files, so a desktop whose "sans-serif" is another face changes
// nothing.  Guards against a return to fontconfig's default family.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>

#include "tests/gdi/gdi_fixture.h"

using namespace gdi_test;

namespace {

std::string SansSerifFamily() {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    std::string family;
    FcChar8* s = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch) family = reinterpret_cast<char*>(s);
    if (match) FcPatternDestroy(match);
    return family;
}

// A sample of every face the dialogs use, through new fonts made from the
// stock ones' LOGFONTs (so nothing realized earlier is reused).
std::vector<COLORREF> Sample(HDC screen) {
    const int cx = 260, cy = 96;
    MemDC m(screen, cx, cy);
    RECT all{0, 0, cx, cy};
    FillRect(m.hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetBkMode(m.hdc, TRANSPARENT);
    LOGFONT dialog{}, system{}, help{};
    GetObject(vt::gdi::DialogFont(), sizeof dialog, &dialog);
    GetObject(vt::gdi::SystemFont(), sizeof system, &system);
    help = dialog;
    help.lfHeight = -13;
    help.lfWeight = FW_BOLD;
    const LOGFONT* faces[] = {&dialog, &system, &help};
    int y = 2;
    for (const LOGFONT* lf : faces) {
        HFONT f = CreateFontIndirect(lf);
        HGDIOBJ old = SelectObject(m.hdc, f);
        TextOut(m.hdc, 2, y, "Vantrel Setup: Password Options 0123", 36);
        y += 30;
        SelectObject(m.hdc, old);
        DeleteObject(f);
    }
    std::vector<COLORREF> px;
    for (int yy = 0; yy < cy; ++yy)
        for (int x = 0; x < cx; ++x) px.push_back(GetPixel(m.hdc, x, yy));
    return px;
}

}  // namespace

TEST(FontFiles, TextIsTheSameWhenFontconfigPrefersAnotherFace) {
    ASSERT_TRUE(vt::gdi::InitScreen(320, 200, 32));
    HDC screen = vt::gdi::CreateScreenDC();
    ASSERT_TRUE(FcInit());
    const std::string before = SansSerifFamily();
    std::vector<COLORREF> normal = Sample(screen);

    const std::string conf = std::string(VT_SOURCE_DIR) + "/tests/gdi/fontconfig/serif.conf";
    const char* saved = std::getenv("FONTCONFIG_FILE");
    std::string savedValue = saved ? saved : "";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    ASSERT_TRUE(FcInitReinitialize());
    const std::string after = SansSerifFamily();
    // The configuration took: fontconfig's default face really changed.
    EXPECT_EQ(after, "DejaVu Serif");
    EXPECT_NE(after, before);
    std::vector<COLORREF> serif = Sample(screen);

    if (saved) setenv("FONTCONFIG_FILE", savedValue.c_str(), 1);
    else unsetenv("FONTCONFIG_FILE");
    FcInitReinitialize();
    vt::gdi::DestroyScreenDC(screen);

    int inked = 0;
    for (COLORREF c : normal) inked += c == RGB(0, 0, 0);
    EXPECT_GT(inked, 300);  // the sample drew text at all
    EXPECT_TRUE(normal == serif) << "text changed with fontconfig's default face";
}
