// The four message-box icons of Windows 3.1, 32 x 32, worked out pixel by
// pixel from simple shapes (an octagon, discs) and small glyphs, with a black
// outline wherever a shape meets the outside, then drawn as runs.
#include <array>
#include <cmath>
#include <functional>

#include "platform/base/faults.h"
#include "platform/user/controls/controls.h"
#include "platform/user/controls/ctlcommon.h"

namespace vt::user {
namespace {

constexpr int kSize = 32;
constexpr COLORREF kNone = 0xFFFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);
// The pictures' own black and white, whatever the system colours are.
constexpr COLORREF kIconBlack = RGB(0, 0, 0);
constexpr COLORREF kIconWhite = RGB(255, 255, 255);

using Image = std::array<std::array<COLORREF, kSize>, kSize>;
using Shape = std::function<bool(int x, int y)>;

// Fills a shape, with a one-pixel black outline on its outer edge.
void Paint(Image& img, const Shape& inside, COLORREF fill) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (!inside(x, y)) continue;
            bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            img[size_t(y)][size_t(x)] = edge ? kIconBlack : fill;
        }
}

Shape Circle(double cx, double cy, double r) {
    return [=](int x, int y) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r; };
}

// A regular octagon with flat top and bottom, its flat sides `r` from the
// centre.
Shape Octagon(double cx, double cy, double r) {
    return [=](int x, int y) {
        double px = std::fabs(x + 0.5 - cx), py = std::fabs(y + 0.5 - cy);
        return px <= r && py <= r && px + py <= r * 1.4142;
    };
}

// A glyph of 'X' cells, each drawn `scale` pixels square, at (x0, y0).
template <size_t N>
void Glyph(Image& img, const std::array<const char*, N>& rows, int x0, int y0, int scale, COLORREF cr) {
    for (size_t r = 0; r < N; ++r)
        for (size_t c = 0; rows[r][c]; ++c) {
            if (rows[r][c] != 'X') continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    int x = x0 + int(c) * scale + dx, y = y0 + int(r) * scale + dy;
                    if (x >= 0 && x < kSize && y >= 0 && y < kSize) img[size_t(y)][size_t(x)] = cr;
                }
        }
}

// The stop sign: a red octagon inside a white rim and a black outline,
// with STOP across it in white.
void Hand(Image& img) {
    Paint(img, Octagon(16, 16, 15.5), kIconWhite);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (Octagon(16, 16, 13.5)(x, y)) img[size_t(y)][size_t(x)] = kRed;
    static const std::array<const char*, 7> kStop = {
        "XXXX.XXXXX.XXXX.XXXX", "X......X...X..X.X..X", "X......X...X..X.X..X",
        "XXXX...X...X..X.XXXX", "...X...X...X..X.X...", "...X...X...X..X.X...", "XXXX...X...XXXX.X...",
    };
    Glyph(img, kStop, 6, 13, 1, kIconWhite);
}

// A disc with its mark in the middle, as 3.1 drew the other three.
void Disc(Image& img, COLORREF fill) { Paint(img, Circle(16, 16, 14.5), fill); }

void Question(Image& img) {
    Disc(img, kGreen);
    static const std::array<const char*, 10> kMark = {
        ".XXXX.", "XX..XX", "XX..XX", "....XX", "...XX.", "..XX..", "..XX..", "......", "..XX..", "..XX..",
    };
    Glyph(img, kMark, 10, 6, 2, kIconWhite);
}

void Exclamation(Image& img) {
    Disc(img, kYellow);
    static const std::array<const char*, 10> kMark = {"XX", "XX", "XX", "XX", "XX", "XX", "XX", "..", "XX", "XX"};
    Glyph(img, kMark, 14, 6, 2, kIconBlack);
}

void Asterisk(Image& img) {
    Disc(img, kIconWhite);
    static const std::array<const char*, 10> kLetter = {
        ".XX.", ".XX.", "....", "XXX.", ".XX.", ".XX.", ".XX.", ".XX.", ".XX.", "XXXX",
    };
    Glyph(img, kLetter, 12, 6, 2, kBlue);
}

void Draw(HDC hdc, int x0, int y0, const Image& img) {
    for (int y = 0; y < kSize; ++y) {
        int x = 0;
        while (x < kSize) {
            COLORREF cr = img[size_t(y)][size_t(x)];
            int end = x + 1;
            while (end < kSize && img[size_t(y)][size_t(end)] == cr) ++end;
            if (cr != kNone) ctl::Fill(hdc, x0 + x, y0 + y, x0 + end, y0 + y + 1, cr);
            x = end;
        }
    }
}

}  // namespace

bool DrawSystemIcon(HDC hdc, int x, int y, LPCSTR idi) {
    faults::PlatformScope platform;
    if (!IS_INTRESOURCE(idi)) return false;
    Image img;
    for (auto& row : img) row.fill(kNone);
    switch (LOWORD(reinterpret_cast<uintptr_t>(idi))) {
        case 32513: Hand(img); break;
        case 32514: Question(img); break;
        case 32515: Exclamation(img); break;
        case 32516: Asterisk(img); break;
        default: return false;
    }
    Draw(hdc, x, y, img);
    return true;
}

}  // namespace vt::user
