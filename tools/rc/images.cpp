/*
 * Repacks BMP and ICO files as resource data. A BMP loses its file header and becomes one block of
 * header, colour table and pixels; an ICO is split into one resource per image plus a directory
 * that refers to them by id. Sizes and offsets come from the input, so they are checked against
 * the buffer before image bytes are copied, and a bad file raises an RcError at the script line
 * that used it.
 */
#include "tools/rc/images.h"

#include "tools/rc/diag.h"

namespace vt::rc {
namespace {

// Reads little-endian. The uint8_t casts stop bytes from 0x80 up from being sign-extended over the
// higher bits. There is no bounds check here, so callers must test the size first.
uint32_t Word(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
uint32_t Dword(const std::string& b, size_t at) { return Word(b, at) | (Word(b, at + 2) << 16); }

// Bytes of colour table that a BITMAPINFOHEADER at `at` announces.
size_t ColourTableBytes(const std::string& b, size_t at) {
    uint32_t bits = Word(b, at + 14);
    uint32_t compression = Dword(b, at + 16);
    uint32_t used = Dword(b, at + 32);
    // A count of 0 means the full palette: 4 bits give 16 colours, or 64 bytes, and 24 bits give
    // none.
    size_t colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
    size_t extra = compression == 3 ? 12 : 0;  // BI_BITFIELDS masks
    return colours * 4 + extra;
}

}  // namespace

std::vector<uint8_t> PackedDibFromBmp(const std::string& b, const std::string& path,
                                      const std::string& rcFile, int line) {
    auto fail = [&](const std::string& why) { throw RcError(rcFile, line, "'" + path + "': " + why); };
    if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') fail("not a BMP file");
    uint32_t offBits = Dword(b, 10);
    uint32_t hdr = Dword(b, 14);
    if (hdr != 40) fail("only BMP files with a 40-byte BITMAPINFOHEADER are supported");
    uint32_t bits = Word(b, 14 + 14);
    if (Word(b, 14 + 12) != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        fail("unsupported plane count or bit depth");
    int32_t width = static_cast<int32_t>(Dword(b, 18));
    int32_t height = static_cast<int32_t>(Dword(b, 22));
    if (width <= 0 || height == 0) fail("bad bitmap size");
    size_t table = ColourTableBytes(b, 14);
    // Rows are padded to 4-byte units: 10 pixels at 24 bits are 240 bits, and (240 + 31) / 32 * 4
    // gives 32 bytes.
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // A negative height marks rows stored top-down. Widening before negating keeps the lowest
    // int32_t from overflowing.
    size_t rows = static_cast<size_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    size_t image = Dword(b, 14 + 16) == 0 ? stride * rows : Dword(b, 14 + 20);
    if (14 + 40 + table > b.size() || offBits < 14 + 40 + table || offBits + image > b.size())
        fail("file is truncated");
    std::vector<uint8_t> out(b.begin() + 14, b.begin() + 14 + 40 + table);
    out.insert(out.end(), b.begin() + offBits, b.begin() + offBits + image);
    return out;
}

void IconResources(const std::string& b, const std::string& path, const std::string& rcFile, int line,
                   const Resource& group, uint16_t& nextIconId, std::vector<Resource>& out) {
    auto fail = [&](const std::string& why) { throw RcError(rcFile, line, "'" + path + "': " + why); };
    if (b.size() < 6 || Word(b, 0) != 0 || Word(b, 2) != 1) fail("not an ICO file");
    uint32_t count = Word(b, 4);
    if (count == 0) fail("icon file holds no image");
    if (6 + 16 * static_cast<size_t>(count) > b.size()) fail("file is truncated");
    Resource dir = group;
    dir.typeId = kRtGroupIcon;
    dir.data.clear();
    PutWord(dir.data, 0);
    PutWord(dir.data, 1);
    PutWord(dir.data, count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = 6 + 16 * i;
        uint32_t bytes = Dword(b, e + 8), offset = Dword(b, e + 12);
        // The sum is made in 64 bits because two 32-bit values could wrap round and pass the
        // check.
        if (static_cast<uint64_t>(offset) + bytes > b.size() || bytes < 40) fail("image " + std::to_string(i) + " is truncated");
        if (Dword(b, offset) != 40) fail("image " + std::to_string(i) + " is not a DIB (PNG icons are not supported)");
        Resource img;
        img.typeId = kRtIcon;
        img.nameId = nextIconId++;
        img.data.assign(b.begin() + offset, b.begin() + offset + bytes);
        out.push_back(std::move(img));
        for (size_t k = 0; k < 4; ++k) PutByte(dir.data, static_cast<uint8_t>(b[e + k]));
        PutWord(dir.data, Word(b, e + 4));
        PutWord(dir.data, Word(b, e + 6));
        PutDword(dir.data, bytes);
        // The file's 16-byte entry ends in a 4-byte offset; here a 2-byte id replaces it, giving
        // 14 bytes. The image must still be last in `out`, so the directory is added only after
        // the loop.
        PutWord(dir.data, out.back().nameId);
    }
    out.push_back(std::move(dir));
}

}  // namespace vt::rc
