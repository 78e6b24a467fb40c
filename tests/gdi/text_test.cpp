#include <cstdio>

#include "tests/gdi/gdi_fixture.h"

using namespace gdi_test;

TEST(TextMetrics, Print) {
    ASSERT_TRUE(vt::gdi::InitScreen(320, 200, 32));
    HDC hdc = CreateCompatibleDC(0);
    for (HFONT f : {vt::gdi::DialogFont(), vt::gdi::SystemFont()}) {
        SelectObject(hdc, f);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(hdc, &tm));
        printf("h %d asc %d desc %d il %d ave %d max %d  ext(Hello) %d\n", tm.tmHeight, tm.tmAscent, tm.tmDescent,
               tm.tmInternalLeading, tm.tmAveCharWidth, tm.tmMaxCharWidth, LOWORD(GetTextExtent(hdc, "Hello", 5)));
    }
    DeleteDC(hdc);
}

TEST(TextMetrics, Picture) {
    ASSERT_TRUE(vt::gdi::InitScreen(320, 60, 32));
    HDC hdc = vt::gdi::CreateScreenDC();
    RECT rc{0, 0, 320, 60};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    SetBkMode(hdc, TRANSPARENT);
    SelectObject(hdc, vt::gdi::DialogFont());
    TextOut(hdc, 4, 4, "Screen Saver Password: &OK gjpqy 0123", 37);
    SelectObject(hdc, vt::gdi::SystemFont());
    TextOut(hdc, 4, 24, "Vantrel Setup - Bears \xAE \xE9\xE8", 27);
    vt::gdi::WriteScreenPng("/tmp/gdi_text.png");
    vt::gdi::DestroyScreenDC(hdc);
}
