#include "platform/gdi/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/base/codepage.h"
#include "platform/base/faults.h"

namespace vt::gdi {
namespace {

// Where a face's glyphs come from and how its cell is laid out.
struct FaceKey {
    std::string file;
    int em = 0;      // the character height in pixels (a strike's size for a bitmap face)
    int cell = 0;    // tmHeight
    int ascent = 0;  // tmAscent
    bool bold = false, italic = false;
    bool bitmap = false;
    auto Tie() const { return std::tie(file, em, cell, ascent, bold, italic, bitmap); }
    bool operator<(const FaceKey& o) const { return Tie() < o.Tie(); }
};

class FreeTypeFace final : public FontFace {
public:
    FreeTypeFace(FT_Face face, const FaceKey& key, int weight) : face_(face), key_(key) {
        if (key.bitmap) FT_Select_Size(face_, 0);
        else FT_Set_Pixel_Sizes(face_, 0, FT_UInt(key.em));
        tm.tmHeight = INT(key.cell);
        tm.tmAscent = INT(key.ascent);
        tm.tmDescent = INT(key.cell - key.ascent);
        tm.tmInternalLeading = INT(key.cell - key.em);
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
        char32_t u = text::Cp1252ToUnicode(ch);
        // Monochrome: a bitmap strike as drawn, an outline with its own
        // hinting and no anti-aliasing.
        if (FT_Load_Char(face_, FT_ULong(u), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return g;
        FT_GlyphSlot s = face_->glyph;
        g.advance = int((s->advance.x + 32) >> 6);
        const FT_Bitmap& b = s->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.rows == 0 || b.width == 0) return g;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.cx = int(b.width);
        g.cy = int(b.rows);
        g.pitch = (g.cx + 7) / 8;
        g.bits.assign(size_t(g.pitch) * size_t(g.cy), 0);
        for (int y = 0; y < g.cy; ++y) {
            const uint8_t* in = b.buffer + ptrdiff_t(y) * b.pitch;
            std::memcpy(g.bits.data() + size_t(y) * size_t(g.pitch), in, size_t(g.pitch));
            // Clear the padding bits past the glyph's width.
            if (g.cx & 7) g.bits[size_t(y) * size_t(g.pitch) + size_t(g.pitch - 1)] &= uint8_t(0xFF << (8 - (g.cx & 7)));
        }
        return g;
    }

    FT_Face face_;
    FaceKey key_;
    std::array<std::optional<Glyph>, 256> cache_;
};

// The faces Windows 3.1 had, by family.  Each stands on fixed font files of
// Debian packages named below, opened by path, so that text draws alike on
// every machine whatever fontconfig would choose.
enum class Family { Sans, Serif, Mono };

constexpr const char* kBitmapDirs[] = {"/usr/share/fonts/X11/75dpi/", "/usr/share/fonts/X11/100dpi/"};
constexpr const char* kBitmapSizes[] = {"08", "10", "12", "14", "18", "24"};
constexpr const char* kOutlineDir = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kPackages = "xfonts-75dpi, xfonts-100dpi and fonts-liberation2 (tools/deps.sh)";

// The file stem of a bitmap family in a style: helvB, timBI, courO...
std::string BitmapStem(Family fam, bool bold, bool italic) {
    const char* base = fam == Family::Sans ? "helv" : fam == Family::Serif ? "tim" : "cour";
    const char* slant = fam == Family::Serif ? "I" : "O";
    std::string s = base;
    if (bold) s += "B";
    if (italic) s += slant;
    if (!bold && !italic) s += "R";
    return s;
}

std::string OutlineFile(Family fam, bool bold, bool italic) {
    std::string s = kOutlineDir;
    s += fam == Family::Sans ? "LiberationSans-" : fam == Family::Serif ? "LiberationSerif-" : "LiberationMono-";
    if (bold && italic) s += "BoldItalic";
    else if (bold) s += "Bold";
    else if (italic) s += "Italic";
    else s += "Regular";
    return s + ".ttf";
}

// One bitmap strike: its file and the sizes in its header.
struct Strike {
    std::string file;
    int em = 0, height = 0, ascent = 0;
};

struct Engine {
    FT_Library lib = nullptr;
    std::map<FaceKey, std::unique_ptr<FreeTypeFace>> faces;
    std::map<std::string, std::vector<Strike>> strikes;  // by stem
    std::set<std::string> reported;
    Engine() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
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

// The family standing in for a Windows face name; an unknown face goes by
// its pitch and family bits, as Windows' font mapper would.
Family FamilyFor(const LOGFONT& lf) {
    std::string face = Lower(lf.lfFaceName);
    if (face == "courier" || face == "courier new" || face == "terminal" || face == "fixedsys") return Family::Mono;
    if (face == "tms rmn" || face == "ms serif" || face == "times new roman" || face == "times" || face == "roman")
        return Family::Serif;
    if (face == "system" || face == "ms sans serif" || face == "helv" || face == "arial" || face == "ms shell dlg" ||
        face == "small fonts")
        return Family::Sans;
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return Family::Mono;
    if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return Family::Serif;
    return Family::Sans;
}

void Report(const std::string& what) {
    Engine& e = TheEngine();
    if (e.reported.insert(what).second) std::fprintf(stderr, "vantrel: %s\n", what.c_str());
}

// The strikes of a bitmap family in one style that are installed, read once.
const std::vector<Strike>& StrikesOf(const std::string& stem) {
    Engine& e = TheEngine();
    auto it = e.strikes.find(stem);
    if (it != e.strikes.end()) return it->second;
    std::vector<Strike>& list = e.strikes[stem];
    for (const char* dir : kBitmapDirs)
        for (const char* size : kBitmapSizes) {
            std::string file = std::string(dir) + stem + size + ".pcf.gz";
            FT_Face face = nullptr;
            if (!e.lib || FT_New_Face(e.lib, file.c_str(), 0, &face) != 0) continue;
            if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
                Strike s;
                s.file = file;
                s.em = int(face->available_sizes[0].y_ppem >> 6);
                s.ascent = int(face->size->metrics.ascender >> 6);
                s.height = s.ascent - int(face->size->metrics.descender >> 6);
                list.push_back(s);
            }
            FT_Done_Face(face);
        }
    return list;
}

// The installed strike nearest to `em`, the smaller on a tie; nullptr when
// none comes within a pixel.
const Strike* NearestStrike(const std::vector<Strike>& list, int em) {
    const Strike* best = nullptr;
    for (const Strike& s : list) {
        int d = std::abs(s.em - em);
        if (d > 1) continue;
        if (!best || d < std::abs(best->em - em) || (d == std::abs(best->em - em) && s.em < best->em)) best = &s;
    }
    return best;
}

// Chooses the file and cell of a font: the bitmap strike of its family when
// one is within a pixel of its size, else the family's outline face.
bool ChooseFace(const LOGFONT& lf, FaceKey& key) {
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
    const bool system = Lower(lf.lfFaceName) == "system";
    // The system font is a bold face of about 12 pixels in a 16-pixel cell
    // (average width 7, dialog base units 8 x 16), always bold.
    if (system) em = int(std::lround(cell * 0.75));
    cell = std::clamp(cell, 2, 1000);
    em = std::clamp(em, 1, cell);
    key.bold = system || lf.lfWeight >= 600;
    key.italic = lf.lfItalic != 0;
    Family fam = FamilyFor(lf);
    if (const Strike* s = NearestStrike(StrikesOf(BitmapStem(fam, key.bold, key.italic)), em)) {
        // The strike's rows sit at the bottom of the cell; what the cell has
        // above them is internal leading, as in Windows' own raster fonts.
        key.bitmap = true;
        key.file = s->file;
        key.em = s->em;
        key.cell = std::max(cell, s->height);
        key.ascent = s->ascent + (key.cell - s->height);
        return true;
    }
    key.file = OutlineFile(fam, key.bold, key.italic);
    key.em = em;
    key.cell = cell;
    key.ascent = int(std::lround(cell * 0.82));
    return true;
}

}  // namespace

FontFace* RealizeFont(Font& f) {
    if (f.face) return f.face;
    if (f.failed) return nullptr;
    Engine& e = TheEngine();
    FaceKey key;
    ChooseFace(f.lf, key);
    auto it = e.faces.find(key);
    if (it == e.faces.end()) {
        FT_Face face = nullptr;
        if (!e.lib || FT_New_Face(e.lib, key.file.c_str(), 0, &face) != 0) {
            Report("no usable font for \"" + std::string(f.lf.lfFaceName) + "\": cannot open " + key.file +
                   " (install " + kPackages + ")");
            f.failed = true;
            return nullptr;
        }
        it = e.faces.emplace(key, std::make_unique<FreeTypeFace>(face, key, key.bold ? FW_BOLD : FW_NORMAL)).first;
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
