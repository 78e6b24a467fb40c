// Text: metrics of the stand-in faces, TextOut backgrounds, DrawText layout,
// and a golden image of rendered text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/gdi/gdi_fixture.h"
#include "tests/support/golden.h"

using namespace gdi_test;

namespace {

std::vector<uint32_t> Pixels(HDC hdc, int cx, int cy) {
    std::vector<uint32_t> px(size_t(cx * cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            COLORREF c = GetPixel(hdc, x, y);
            px[size_t(y * cx + x)] = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    return px;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vt::gdi::InitScreen(320, 200, 32));
        screen = vt::gdi::CreateScreenDC();
    }
    void TearDown() override { vt::gdi::DestroyScreenDC(screen); }
    HDC screen = 0;
};

}  // namespace

// Windows 3.1's boxes: MS Sans Serif 8 pt is 13 pixels high with an ascent of
// 11 and an average width of 5 or 6; the system font is 16 high, about 7 wide.
TEST_F(Text, MetricsOfTheStandInFaces) {
    MemDC m(screen, 8, 8);
    TEXTMETRIC tm{};
    SelectObject(m.hdc, vt::gdi::DialogFont());
    ASSERT_TRUE(GetTextMetrics(m.hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_GE(tm.tmAveCharWidth, 5);
    EXPECT_LE(tm.tmAveCharWidth, 6);
    DWORD ext = GetTextExtent(m.hdc, "Password", 8);
    EXPECT_EQ(HIWORD(ext), 13);
    EXPECT_GT(LOWORD(ext), 30);
    EXPECT_LT(LOWORD(ext), 60);
    SelectObject(m.hdc, vt::gdi::SystemFont());
    ASSERT_TRUE(GetTextMetrics(m.hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_GE(tm.tmAveCharWidth, 6);
    EXPECT_LE(tm.tmAveCharWidth, 8);
    EXPECT_EQ(GetObject(vt::gdi::SystemFont(), 0, nullptr), INT(sizeof(LOGFONT)));
    // A font by height in pixels: negative is the character height.
    HFONT big = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(m.hdc, big);
    ASSERT_TRUE(GetTextMetrics(m.hdc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    SelectObject(m.hdc, vt::gdi::SystemFont());
    EXPECT_TRUE(DeleteObject(big));
}

// Each size as Windows 3.1 measured it: the cell, the ascent and the dialog
// base unit (the average of the 52 letters, rounded) of the faces the
// dialogs use; a size no bitmap strike comes near falls back to the outline
// face with the same rules for its cell.
TEST_F(Text, EachSizeMeasuresAsOnWindows31) {
    struct Case {
        const char* face;
        int height, weight;
        int cell, ascent, baseX;
        const char* what;
    };
    const Case cases[] = {
        {"MS Sans Serif", -11, FW_NORMAL, 13, 11, 6, "8 pt: dialog base units 6 x 13"},
        {"MS Sans Serif", -11, FW_BOLD, 13, 11, 6, "8 pt bold, as dialogs draw it: still 6 x 13"},
        {"System", 16, FW_BOLD, 16, 13, 8, "the system font: 8 x 16"},
        {"MS Sans Serif", -13, FW_BOLD, 16, 13, 0, "the help window's bold"},
        {"MS Sans Serif", -40, FW_NORMAL, 48, 39, 0, "no strike near: the outline face"},
        {"Courier", -13, FW_NORMAL, 16, 13, 0, "a fixed-pitch face"},
    };
    MemDC m(screen, 8, 8);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (const Case& c : cases) {
        HFONT f = CreateFont(c.height, 0, 0, 0, c.weight, 0, 0, 0, 0, 0, 0, 0, 0, c.face);
        HGDIOBJ old = SelectObject(m.hdc, f);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(m.hdc, &tm)) << c.what;
        EXPECT_EQ(tm.tmHeight, c.cell) << c.what;
        EXPECT_EQ(tm.tmAscent, c.ascent) << c.what;
        int baseX = (LOWORD(GetTextExtent(m.hdc, kLetters, 52)) / 26 + 1) / 2;
        if (c.baseX) {
            EXPECT_EQ(baseX, c.baseX) << c.what;
        }
        if (std::string(c.face) == "Courier") {
            EXPECT_EQ(LOWORD(GetTextExtent(m.hdc, "iiii", 4)), LOWORD(GetTextExtent(m.hdc, "WWWW", 4))) << c.what;
        }
        SelectObject(m.hdc, old);
        DeleteObject(f);
    }
}

TEST_F(Text, OpaqueFillsTheCellTransparentDoesNot) {
    MemDC m(screen, 60, 20);
    RECT all{0, 0, 60, 20};
    FillRect(m.hdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SelectObject(m.hdc, vt::gdi::DialogFont());
    SetTextColor(m.hdc, RGB(255, 255, 0));
    SetBkColor(m.hdc, RGB(0, 0, 255));
    EXPECT_EQ(GetBkMode(m.hdc), OPAQUE);
    ASSERT_TRUE(TextOut(m.hdc, 2, 3, "Hi", 2));
    int w = LOWORD(GetTextExtent(m.hdc, "Hi", 2));
    EXPECT_EQ(GetPixel(m.hdc, 2, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.hdc, 2 + w - 1, 3 + 12), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.hdc, 2 + w, 3), RGB(0, 0, 0));
    int yellow = 0;
    for (int y = 3; y < 16; ++y)
        for (int x = 2; x < 2 + w; ++x) yellow += GetPixel(m.hdc, x, y) == RGB(255, 255, 0);
    EXPECT_GT(yellow, 10);
    SetBkMode(m.hdc, TRANSPARENT);
    ASSERT_TRUE(TextOut(m.hdc, 30, 3, "Hi", 2));
    EXPECT_EQ(GetPixel(m.hdc, 30, 3), RGB(0, 0, 0));
    int blue = 0;
    for (int y = 3; y < 16; ++y)
        for (int x = 30; x < 30 + w; ++x) blue += GetPixel(m.hdc, x, y) == RGB(0, 0, 255);
    EXPECT_EQ(blue, 0);
}

TEST_F(Text, DrawTextLayout) {
    MemDC m(screen, 200, 80);
    SelectObject(m.hdc, vt::gdi::DialogFont());
    int w = LOWORD(GetTextExtent(m.hdc, "Set Password", 12));
    RECT rc{0, 0, 200, 0};
    EXPECT_EQ(DrawText(m.hdc, "Set &Password", -1, &rc, DT_CALCRECT | DT_SINGLELINE), 13);
    EXPECT_EQ(rc.right, w);  // the prefix takes no room
    EXPECT_EQ(rc.bottom, 13);
    RECT lit{0, 0, 200, 0};
    DrawText(m.hdc, "A&&B", -1, &lit, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(lit.right, LOWORD(GetTextExtent(m.hdc, "A&B", 3)));
    DrawText(m.hdc, "A&&B", -1, &lit, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(lit.right, LOWORD(GetTextExtent(m.hdc, "A&&B", 4)));
    // Word breaks: two words that do not fit side by side take two lines.
    RECT narrow{0, 0, INT(w - 5), 0};
    EXPECT_EQ(DrawText(m.hdc, "Set Password", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 26);
    RECT two{0, 0, 200, 0};
    EXPECT_EQ(DrawText(m.hdc, "one\r\ntwo\nthree", -1, &two, DT_CALCRECT), 39);

    // Centred, vertically centred and right-aligned text lands where asked.
    RECT all{0, 0, 200, 80};
    FillRect(m.hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetBkMode(m.hdc, TRANSPARENT);
    RECT box{0, 0, 200, 80};
    DrawText(m.hdc, "Set &Password", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    int left = 200, right = -1, top = 80, bottom = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(m.hdc, x, y) == RGB(0, 0, 0)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_NEAR((left + right) / 2, 100, 3);
    EXPECT_GE(top, (80 - 13) / 2);
    EXPECT_LE(bottom, (80 - 13) / 2 + 13);
    // The prefixed P is underlined one row below the baseline.
    int px0 = (200 - w) / 2 + LOWORD(GetTextExtent(m.hdc, "Set ", 4));
    int ulY = (80 - 13) / 2 + 11 + 1;
    EXPECT_EQ(GetPixel(m.hdc, px0 + 1, ulY), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.hdc, px0 - 3, ulY), RGB(255, 255, 255));
    // Clipped to its rectangle unless told otherwise.
    FillRect(m.hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RECT tiny{0, 0, 6, 13};
    DrawText(m.hdc, "WWWW", -1, &tiny, DT_LEFT | DT_SINGLELINE);
    for (int y = 0; y < 13; ++y)
        for (int x = 6; x < 40; ++x) ASSERT_EQ(GetPixel(m.hdc, x, y), RGB(255, 255, 255)) << x << "," << y;
    RECT right_{0, 20, 200, 40};
    DrawText(m.hdc, "R", 1, &right_, DT_RIGHT | DT_SINGLELINE);
    bool nearRight = false;
    for (int y = 20; y < 40; ++y)
        for (int x = 190; x < 200; ++x) nearRight |= GetPixel(m.hdc, x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(nearRight);
}

// Rendered text compared pixel for pixel with the committed golden image.
TEST_F(Text, GoldenImage) {
    const int cx = 240, cy = 56;
    MemDC m(screen, cx, cy);
    RECT all{0, 0, cx, cy};
    FillRect(m.hdc, &all, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    SelectObject(m.hdc, vt::gdi::DialogFont());
    SetBkMode(m.hdc, TRANSPARENT);
    TextOut(m.hdc, 4, 3, "Screen Saver Password: gjpqy 0123", 33);
    RECT rc{4, 18, cx, 31};
    DrawText(m.hdc, "&Change Password...", -1, &rc, DT_LEFT | DT_SINGLELINE);
    SelectObject(m.hdc, vt::gdi::SystemFont());
    SetBkMode(m.hdc, OPAQUE);
    SetTextColor(m.hdc, RGB(255, 255, 255));
    SetBkColor(m.hdc, RGB(0, 0, 128));
    TextOut(m.hdc, 4, 35, "Vantrel Setup \xAE \xE9", 17);
    EXPECT_TRUE(vt::test::MatchesGolden("gdi_text", std::string(VT_SOURCE_DIR) + "/tests/gdi/golden/text.png",
                                        {cx, cy, Pixels(m.hdc, cx, cy)}));
}
