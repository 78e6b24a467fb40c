// TextOut, GetTextExtent, GetTextMetrics and DrawText.
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/blit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

constexpr uint8_t kPatCopy = 0xF0;

// Null when the DC has no current font or the font cannot be realized; the callers treat both as
// failure.
FontFace* FaceOf(DC& dc) {
    Font* f = dc.CurFont();
    return f ? RealizeFont(*f) : nullptr;
}

int Extent(FontFace& face, const char* s, size_t n) {
    int w = 0;
    // The cast keeps characters above 127 from becoming negative where char is signed.
    for (size_t i = 0; i < n; ++i) w += face.GlyphFor(uint8_t(s[i])).advance;
    return w;
}

void FillColour(DC& dc, int l, int t, int r, int b, COLORREF cr) {
    Brush br;
    br.colour = cr;
    FillLogicalRect(dc, l, t, r, b, &br, kPatCopy);
}

}  // namespace

// Draws the string's cell at logical (x, y); `underline` marks one character
// (-1 for none) whose underline DrawText's prefix asks for.
bool TextOutInner(DC& dc, int x, int y, const char* s, size_t n, int underline = -1) {
    FontFace* face = FaceOf(dc);
    Surface* surf = dc.Target();
    if (!face || !surf) return false;
    // Copies deferred on this surface are settled before anything is drawn, since PutPixel below
    // writes the pixels directly.
    surf->PrepareWriteAll();
    const TEXTMETRIC& tm = face->tm;
    const int w = Extent(*face, s, n), h = tm.tmHeight;
    if (dc.st.bkMode == OPAQUE) FillColour(dc, x, y, x + w, y + h, dc.st.bkColour);

    // The glyphs as a mask over the cell, in surface coordinates.
    const int cx = x + dc.originX, cy = y + dc.originY;
    // One bit a pixel, rounded up to whole bytes: a cell 10 pixels wide takes 2 bytes a row. The
    // extra byte in the allocation keeps the mask from being empty when the width is 0.
    const int pitch = (w + 7) / 8;
    std::vector<uint8_t> mask(size_t(pitch) * size_t(h) + 1, 0);
    // Bits outside the cell are dropped, so a glyph that overhangs its advance at either end of
    // the string is cut at the cell's edge.
    auto set = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= w || py >= h) return;
        mask[size_t(py) * size_t(pitch) + size_t(px >> 3)] |= uint8_t(0x80 >> (px & 7));
    };
    int pen = 0;
    for (size_t i = 0; i < n; ++i) {
        const Glyph& g = face->GlyphFor(uint8_t(s[i]));
        // The baseline is tmAscent rows below the cell's top, and g.top counts upwards from it:
        // ascent 12 and top 9 put the glyph's first row at 3.
        int gx = pen + g.left, gy = tm.tmAscent - g.top;
        for (int r = 0; r < g.cy; ++r)
            for (int c = 0; c < g.cx; ++c)
                if ((g.bits[size_t(r) * size_t(g.pitch) + size_t(c >> 3)] >> (7 - (c & 7))) & 1) set(gx + c, gy + r);
        bool under = dc.CurFont() && dc.CurFont()->lf.lfUnderline;
        // The underline spans the full advance, so neighbouring characters join up. It lies one
        // row below row tmAscent, and set() discards it if the cell is too short.
        if (under || int(i) == underline)
            for (int c = 0; c < g.advance; ++c) set(pen + c, tm.tmAscent + 1);
        pen += g.advance;
    }
    const uint32_t v = PhysicalColour(dc, dc.st.textColour);
    const IntRect cell{cx, cy, cx + w, cy + h};
    bool drew = false;
    // PutPixel checks no bounds, so it relies on the effective clip staying inside the surface.
    // Each box is cut to the cell as well, which keeps the mask index in range.
    for (const pixman_box32_t& box : dc.EffectiveClip().Boxes()) {
        IntRect b{std::max(box.x1, cell.left), std::max(box.y1, cell.top), std::min(box.x2, cell.right),
                  std::min(box.y2, cell.bottom)};
        if (b.Empty()) continue;
        for (int py = b.top; py < b.bottom; ++py) {
            const uint8_t* mrow = mask.data() + size_t(py - cy) * size_t(pitch);
            for (int px = b.left; px < b.right; ++px) {
                int mx = px - cx;
                if ((mrow[mx >> 3] >> (7 - (mx & 7))) & 1) PutPixel(*surf, px, py, v);
            }
        }
        NoteDrawn(dc, b);
        drew = true;
    }
    // An opaque background already counted as a drawing.
    NoteDrawCall(dc, drew && dc.st.bkMode != OPAQUE);
    return true;
}

namespace {

struct Line {
    std::string text;
    int underline = -1;  // index in text of the prefixed character
};

// Removes the '&' prefixes: "&&" is a literal '&', "&x" underlines x.
Line StripPrefix(const std::string& in, bool noPrefix) {
    Line l;
    if (noPrefix) {
        l.text = in;
        return l;
    }
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != '&') l.underline = int(l.text.size());
        } else if (in[i] == '&') {
            continue;
        }
        l.text += in[i];
    }
    return l;
}

// Splits the text into paragraphs, strips prefixes from each, then wraps those too wide for
// `width`. Prefixes go first so that the '&' characters add nothing to the measured width.
std::vector<Line> LayOut(FontFace& face, const std::string& text, UINT fmt, int width) {
    std::vector<std::string> paragraphs;
    if (fmt & DT_SINGLELINE) {
        std::string one;
        // Line breaks are removed without leaving a blank, so "a\nb" becomes "ab".
        for (char c : text)
            if (c != '\r' && c != '\n') one += c;
        paragraphs.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < text.size(); ++i) {
            // Only '\n' ends a paragraph; skipping '\r' makes "\r\n" count as one break.
            if (text[i] == '\r') continue;
            if (text[i] == '\n') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur += text[i];
            }
        }
        // Pushed even when empty: empty text still gives one paragraph, and a trailing '\n' adds a
        // blank one, which counts towards the height.
        paragraphs.push_back(cur);
    }
    std::vector<Line> lines;
    for (const std::string& para : paragraphs) {
        Line whole = StripPrefix(para, (fmt & DT_NOPREFIX) != 0);
        if ((fmt & DT_EXPANDTABS))
            for (char& c : whole.text)
                if (c == '\t') c = ' ';
        if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE) ||
            Extent(face, whole.text.data(), whole.text.size()) <= width) {
            lines.push_back(whole);
            continue;
        }
        // Greedy word wrap; a word wider than the rectangle stands alone.
        const std::string& t = whole.text;
        size_t start = 0;
        while (start < t.size()) {
            // `end` runs ahead word by word while `lastFit` remembers the end of the last word
            // accepted. For "one two three" with room for two words, lastFit goes 3, then 7, and
            // the third word breaks the loop; the line is "one two" and the next one starts at 8.
            size_t end = start, lastFit = std::string::npos;
            while (end < t.size()) {
                size_t wordEnd = t.find(' ', end);
                if (wordEnd == std::string::npos) wordEnd = t.size();
                // The width test applies only once something has been accepted, so an overwide
                // first word is taken anyway and the loop keeps moving forward.
                if (Extent(face, t.data() + start, wordEnd - start) > width && lastFit != std::string::npos) break;
                lastFit = wordEnd;
                end = wordEnd;
                if (end < t.size()) ++end;  // past the blank
            }
            if (lastFit == std::string::npos) lastFit = t.size();
            Line l;
            l.text = t.substr(start, lastFit - start);
            // The underline index is rebased to the line that holds the character: index 8 in a
            // line starting at 8 becomes 0. The other lines keep -1.
            if (whole.underline >= int(start) && whole.underline < int(lastFit)) l.underline = whole.underline - int(start);
            lines.push_back(l);
            start = lastFit;
            while (start < t.size() && t[start] == ' ') ++start;
        }
    }
    return lines;
}

}  // namespace
}  // namespace vt::gdi

using namespace vt::gdi;

BOOL WINAPI TextOut(HDC hdc, INT nXStart, INT nYStart, LPCSTR lpszString, INT cbString) {
    VT_FAULT("TextOut", FALSE);
    DC* dc = LookupDC(hdc);
    if (!dc || cbString < 0 || (!lpszString && cbString > 0)) return FALSE;
    // An empty string draws nothing, not even background, but still fails if the DC has no usable
    // font.
    if (cbString == 0) return FaceOf(*dc) ? TRUE : FALSE;
    return TextOutInner(*dc, nXStart, nYStart, lpszString, size_t(cbString)) ? TRUE : FALSE;
}

DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, INT cbString) {
    VT_FAULT("GetTextExtent", 0);
    DC* dc = LookupDC(hdc);
    if (!dc || cbString < 0 || (!lpszString && cbString > 0)) return 0;
    FontFace* face = FaceOf(*dc);
    if (!face) return 0;
    int w = Extent(*face, lpszString, size_t(cbString));
    // Width goes in the low word and height in the high word: 40 by 16 gives 0x00100028. An empty
    // string therefore returns a nonzero value, while 0 is what the failure paths return.
    return DWORD(MAKELONG(w, face->tm.tmHeight));
}

BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC FAR* lptm) {
    VT_FAULT("GetTextMetrics", FALSE);
    DC* dc = LookupDC(hdc);
    if (!dc || !lptm) return FALSE;
    FontFace* face = FaceOf(*dc);
    if (!face) return FALSE;
    *lptm = face->tm;
    return TRUE;
}

INT WINAPI DrawText(HDC hdc, LPCSTR lpsz, INT cb, RECT FAR* lprc, UINT fuFormat) {
    VT_FAULT("DrawText", 0);
    DC* dc = LookupDC(hdc);
    if (!dc || !lprc || !lpsz) return 0;
    FontFace* face = FaceOf(*dc);
    if (!face) return 0;
    // A negative count means the string is null-terminated; otherwise exactly cb characters are
    // read.
    size_t n = cb < 0 ? std::strlen(lpsz) : size_t(cb);
    std::string text(lpsz, n);
    const int width = lprc->right - lprc->left, lineH = face->tm.tmHeight;
    std::vector<Line> lines = LayOut(*face, text, fuFormat, width);
    const int height = int(lines.size()) * lineH;

    // Measures only and returns before any drawing. Left and top stay fixed, and the right edge
    // follows the widest line, which may exceed the width passed in when a single word does not
    // fit.
    if (fuFormat & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines) widest = std::max(widest, Extent(*face, l.text.data(), l.text.size()));
        lprc->right = INT(lprc->left + widest);
        lprc->bottom = INT(lprc->top + height);
        return INT(height);
    }

    int y = lprc->top;
    if (fuFormat & DT_SINGLELINE) {
        if (fuFormat & DT_VCENTER) y = lprc->top + (lprc->bottom - lprc->top - lineH) / 2;
        else if (fuFormat & DT_BOTTOM) y = lprc->bottom - lineH;
    }
    // The caller's clip is saved because drawing narrows it to the rectangle; it is put back after
    // the last line.
    std::optional<Region> savedClip = dc->st.clip;
    if (!(fuFormat & DT_NOCLIP)) {
        // A DC without a clip region is unrestricted, so the intersection starts from all
        // coordinates.
        Region c = dc->st.clip ? *dc->st.clip : Region(kAllCoordinates);
        c.Intersect(IntRect{lprc->left, lprc->top, lprc->right, lprc->bottom});
        dc->st.clip = std::move(c);
        dc->InvalidateClip();
    }
    for (const Line& l : lines) {
        int lw = Extent(*face, l.text.data(), l.text.size());
        int x = lprc->left;
        if (fuFormat & DT_CENTER) x = lprc->left + (width - lw) / 2;
        else if (fuFormat & DT_RIGHT) x = lprc->right - lw;
        // The result is not checked, so a line that fails to draw does not stop the later ones or
        // change the returned height.
        TextOutInner(*dc, x, y, l.text.data(), l.text.size(), l.underline);
        y += lineH;
    }
    if (!(fuFormat & DT_NOCLIP)) {
        dc->st.clip = std::move(savedClip);
        // Needed after each change of st.clip, so that later drawing does not go on using the
        // narrowed region.
        dc->InvalidateClip();
    }
    return INT(height);
}
