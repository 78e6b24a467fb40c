// The four message-box icons, 32 x 32, worked out pixel by pixel from simple
// shapes (circles, a triangle, a speech bubble's tail) and small glyphs, with
// a black outline wherever a shape meets the outside, then drawn as runs.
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

using Image = std::array<std::array<COLORREF, kSize>, kSize>;
using Shape = std::function<bool(int x, int y)>;

// Fills a shape, with a one-pixel black outline on its outer edge.
void Paint(Image& img, const Shape& inside, COLORREF fill) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (!inside(x, y)) continue;
            bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            img[size_t(y)][size_t(x)] = edge ? ctl::kBlack : fill;
        }
}

Shape Circle(double cx, double cy, double r) {
    return [=](int x, int y) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r; };
}

Shape Triangle(double ax, double ay, double bx, double by, double qx, double qy) {
    return [=](int x, int y) {
        double px = x + 0.5, py = y + 0.5;
        auto side = [&](double x0, double y0, double x1, double y1) {
            return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
        };
        double d0 = side(ax, ay, bx, by), d1 = side(bx, by, qx, qy), d2 = side(qx, qy, ax, ay);
        bool neg = d0 < 0 || d1 < 0 || d2 < 0, pos = d0 > 0 || d1 > 0 || d2 > 0;
        return !(neg && pos);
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

// The stop sign: a white X on a red disc.
void Hand(Image& img) {
    Paint(img, Circle(16, 16, 14.5), kRed);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            double px = x + 0.5 - 16, py = y + 0.5 - 16;
            bool onBar = std::fabs(px - py) <= 2.2 || std::fabs(px + py) <= 2.2;
            if (onBar && std::fabs(px) <= 7.5 && std::fabs(py) <= 7.5) img[size_t(y)][size_t(x)] = ctl::kWhite;
        }
}

// A speech bubble with its tail at the lower left, holding `glyph`.
Shape Bubble() {
    Shape disc = Circle(17, 14, 13.5);
    Shape tail = Triangle(6, 20, 14, 26, 3, 31);
    return [=](int x, int y) { return disc(x, y) || tail(x, y); };
}

void Question(Image& img) {
    Paint(img, Bubble(), ctl::kWhite);
    static const std::array<const char*, 9> kMark = {
        ".XXXX.", "XX..XX", "....XX", "...XX.", "..XX..", "..XX..", "......", "..XX..", "..XX..",
    };
    Glyph(img, kMark, 11, 5, 2, kBlue);
}

void Exclamation(Image& img) {
    Paint(img, Triangle(16, 1, 31, 29, 1, 29), kYellow);
    static const std::array<const char*, 8> kMark = {"XX", "XX", "XX", "XX", "XX", "..", "XX", "XX"};
    Glyph(img, kMark, 14, 9, 2, ctl::kBlack);
}

void Asterisk(Image& img) {
    Paint(img, Bubble(), ctl::kWhite);
    static const std::array<const char*, 9> kLetter = {
        ".XX.", ".XX.", "....", "XXX.", ".XX.", ".XX.", ".XX.", ".XX.", "XXXX",
    };
    Glyph(img, kLetter, 13, 5, 2, kBlue);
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
