// Fonts (HFONT): a LOGFONT, realized on demand as a face read from fixed font
// files (bitmap strikes, else outlines rendered without anti-aliasing), with
// its glyphs cached.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/object.h"
#include "platform/win16.h"

namespace vt::gdi {

struct Glyph {
    int left = 0;     // from the pen position to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top row
    int cx = 0, cy = 0;
    int pitch = 0;    // bytes per row, bit 7 leftmost
    int advance = 0;  // whole pixels
    std::vector<uint8_t> bits;
};

class FontFace;

class Font : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Font;
    Font() : GdiObject(kKind) {}

    LOGFONT lf{};
    FontFace* face = nullptr;  // realized on first use; owned by the face cache
    bool failed = false;
};

class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const Glyph& GlyphFor(uint8_t ch) = 0;
    TEXTMETRIC tm{};
};

// The face for a font, or nullptr (with one line on stderr) when no usable
// font file is found.
FontFace* RealizeFont(Font& f);

HFONT CreateFontIndirectInner(const LOGFONT& lf);
INT GetFontObject(Font& f, INT cb, void* out);


}  // namespace vt::gdi
