#include "platform/gdi/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

// Code page 1252's 0x80..0x9F; the rest is Latin-1.  Unassigned cells map
// to themselves.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct FaceKey {
    std::string file;
    int index = 0;
    int em = 0;
    int cell = 0;
    bool bold = false, italic = false;
    auto Tie() const { return std::tie(file, index, em, cell, bold, italic); }
    bool operator<(const FaceKey& o) const { return Tie() < o.Tie(); }
};

class FreeTypeFace final : public FontFace {
public:
    FreeTypeFace(FT_Face face, const FaceKey& key, int weight) : face_(face), key_(key) {
        FT_Set_Pixel_Sizes(face_, 0, FT_UInt(key.em));
        int cell = key.cell, ascent = int(std::lround(cell * 0.82));
        tm.tmHeight = INT(cell);
        tm.tmAscent = INT(ascent);
        tm.tmDescent = INT(cell - ascent);
        tm.tmInternalLeading = INT(cell - key.em);
        tm.tmExternalLeading = 0;
        tm.tmWeight = INT(weight);
        tm.tmItalic = key.italic ? 1 : 0;
        tm.tmFirstChar = 0x20;
        tm.tmLastChar = 0xFF;
        tm.tmDefaultChar = 0x80;
        tm.tmBreakChar = 0x20;
        // The low bit set means a variable pitch in a TEXTMETRIC.
        tm.tmPitchAndFamily = BYTE(FF_SWISS | (FT_IS_FIXED_WIDTH(face_) ? 0 : 1));
        tm.tmCharSet = ANSI_CHARSET;
        tm.tmDigitizedAspectX = 96;
        tm.tmDigitizedAspectY = 96;
        int sum = 0, widest = 0;
        for (int c = 'a'; c <= 'z'; ++c) sum += GlyphFor(uint8_t(c)).advance;
        for (int c = 0x20; c <= 0xFF; ++c) widest = std::max(widest, GlyphFor(uint8_t(c)).advance);
        tm.tmAveCharWidth = INT((sum + 13) / 26);
        tm.tmMaxCharWidth = INT(widest);
    }
    ~FreeTypeFace() override { FT_Done_Face(face_); }

    const Glyph& GlyphFor(uint8_t ch) override {
        std::optional<Glyph>& slot = cache_[ch];
        if (!slot) slot = Render(ch);
        return *slot;
    }

private:
    Glyph Render(uint8_t ch) {
        Glyph g;
        char32_t u = Cp1252ToUnicode(ch);
        // Monochrome rendering with the font's own hinting: no anti-aliasing.
        if (FT_Load_Char(face_, FT_ULong(u), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return g;
        FT_GlyphSlot s = face_->glyph;
        if (key_.bold && !(face_->style_flags & FT_STYLE_FLAG_BOLD)) {
            // No bold face found: embolden by one pixel.
            g.advance = 1;
        }
        g.advance += int((s->advance.x + 32) >> 6);
        const FT_Bitmap& b = s->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.rows == 0 || b.width == 0) return g;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.cx = int(b.width) + (g.advance > int((s->advance.x + 32) >> 6) ? 1 : 0);
        g.cy = int(b.rows);
        g.pitch = (g.cx + 7) / 8;
        g.bits.assign(size_t(g.pitch) * size_t(g.cy), 0);
        for (int y = 0; y < g.cy; ++y) {
            const uint8_t* in = b.buffer + ptrdiff_t(y) * b.pitch;
            uint8_t* out = g.bits.data() + size_t(y) * size_t(g.pitch);
            for (int x = 0; x < int(b.width); ++x) {
                if (!((in[x >> 3] >> (7 - (x & 7))) & 1)) continue;
                out[x >> 3] = uint8_t(out[x >> 3] | (0x80 >> (x & 7)));
                if (g.cx > int(b.width)) out[(x + 1) >> 3] = uint8_t(out[(x + 1) >> 3] | (0x80 >> ((x + 1) & 7)));
            }
        }
        return g;
    }

    FT_Face face_;
    FaceKey key_;
    std::array<std::optional<Glyph>, 256> cache_;
};

struct Engine {
    FT_Library lib = nullptr;
    bool fcReady = false;
    std::map<FaceKey, std::unique_ptr<FreeTypeFace>> faces;
    std::set<std::string> reported;
    Engine() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        fcReady = FcInit() == FcTrue;
    }
    ~Engine() {
        faces.clear();
        if (lib) FT_Done_FreeType(lib);
    }
};

Engine& TheEngine() {
    static Engine e;
    return e;
}

std::string Lower(const char* s) {
    std::string r;
    for (; *s; ++s) r += char(std::tolower(uint8_t(*s)));
    return r;
}

// The fontconfig family for a Windows face name.
std::string FamilyFor(const LOGFONT& lf) {
    std::string face = Lower(lf.lfFaceName);
    if (face.empty() || face == "system" || face == "ms sans serif" || face == "helv" || face == "arial" ||
        face == "ms shell dlg" || face == "small fonts")
        return (lf.lfPitchAndFamily & 3) == FIXED_PITCH ? "monospace" : "sans-serif";
    if (face == "courier" || face == "courier new" || face == "terminal" || face == "fixedsys")
        return "monospace";
    if (face == "tms rmn" || face == "ms serif" || face == "times new roman" || face == "times") return "serif";
    return lf.lfFaceName;
}

void Report(const std::string& what) {
    Engine& e = TheEngine();
    if (e.reported.insert(what).second) std::fprintf(stderr, "vantrel: %s\n", what.c_str());
}

// Finds the font file fontconfig picks for the family; false when none.
bool FindFile(const std::string& family, bool bold, bool italic, std::string& file, int& index) {
    Engine& e = TheEngine();
    if (!e.fcReady) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* path = nullptr;
    int idx = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
        index = idx;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

char32_t Cp1252ToUnicode(uint8_t ch) {
    if (ch >= 0x80 && ch < 0xA0) return k1252High[ch - 0x80];
    return ch;
}

FontFace* RealizeFont(Font& f) {
    if (f.face) return f.face;
    if (f.failed) return nullptr;
    Engine& e = TheEngine();
    const LOGFONT& lf = f.lf;
    // Windows heights: positive is the cell, negative the character (em)
    // height; the internal leading is about a fifth of the em.
    int cell, em;
    if (lf.lfHeight > 0) {
        cell = lf.lfHeight;
        em = cell - int(std::lround(cell * 0.17));
    } else if (lf.lfHeight < 0) {
        em = -lf.lfHeight;
        cell = em + int(std::lround(em * 0.2));
    } else {
        cell = 16;
        em = 13;
    }
    bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
    // DejaVu's bold is wider than the Windows faces it stands in for; a
    // slightly smaller em keeps the average width near theirs (7 pixels for
    // the 16-pixel system font).
    if (bold) em = int(std::lround(em * 0.92));
    // The system font is a bold face in a tall cell (16 pixels, average width
    // 7): DejaVu Sans Bold fits that cell at an 11-pixel em.
    if (Lower(lf.lfFaceName) == "system") em = int(std::lround(cell * 0.7));
    cell = std::clamp(cell, 2, 1000);
    em = std::clamp(em, 1, cell);
    std::string family = FamilyFor(lf);
    FaceKey key;
    if (!e.lib || !FindFile(family, bold, italic, key.file, key.index)) {
        Report("no usable font for \"" + std::string(lf.lfFaceName) + "\": fontconfig found no '" + family +
               "' face (install fonts-dejavu-core)");
        f.failed = true;
        return nullptr;
    }
    key.em = em;
    key.cell = cell;
    key.bold = bold;
    key.italic = italic;
    auto it = e.faces.find(key);
    if (it == e.faces.end()) {
        FT_Face face = nullptr;
        if (FT_New_Face(e.lib, key.file.c_str(), FT_Long(key.index), &face) != 0) {
            Report("cannot open font file " + key.file);
            f.failed = true;
            return nullptr;
        }
        it = e.faces.emplace(key, std::make_unique<FreeTypeFace>(face, key, bold ? FW_BOLD : FW_NORMAL)).first;
    }
    f.face = it->second.get();
    return f.face;
}

HFONT CreateFontIndirectInner(const LOGFONT& lf) {
    auto f = std::make_unique<Font>();
    f->lf = lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddObject(std::move(f));
}

INT GetFontObject(Font& f, INT cb, void* out) {
    if (!out) return INT(sizeof(LOGFONT));
    INT n = std::min<INT>(cb, INT(sizeof(LOGFONT)));
    if (n <= 0) return 0;
    std::memcpy(out, &f.lf, size_t(n));
    return n;
}

}  // namespace vt::gdi

using namespace vt::gdi;

HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lplf) {
    VT_FAULT("CreateFontIndirect", 0);
    if (!lplf) return 0;
    return CreateFontIndirectInner(*lplf);
}

HFONT WINAPI CreateFont(INT nHeight, INT nWidth, INT nEscapement, INT nOrientation, INT fnWeight, BYTE fbItalic,
                        BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet, BYTE fbOutputPrecision,
                        BYTE fbClipPrecision, BYTE fbQuality, BYTE fbPitchAndFamily, LPCSTR lpszFace) {
    VT_FAULT("CreateFont", 0);
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = fnWeight;
    lf.lfItalic = fbItalic;
    lf.lfUnderline = fbUnderline;
    lf.lfStrikeOut = fbStrikeOut;
    lf.lfCharSet = fbCharSet;
    lf.lfOutPrecision = fbOutputPrecision;
    lf.lfClipPrecision = fbClipPrecision;
    lf.lfQuality = fbQuality;
    lf.lfPitchAndFamily = fbPitchAndFamily;
    if (lpszFace) std::strncpy(lf.lfFaceName, lpszFace, LF_FACESIZE - 1);
    return CreateFontIndirectInner(lf);
}
