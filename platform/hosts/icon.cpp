// The windows' icon: icon resource 100 of the module, decoded from its
// RT_GROUP_ICON directory and the chosen RT_ICON image (a DIB of doubled
// height: the colour bits, then the AND mask).
#include "platform/hosts/icon.h"

#include <cstring>

#include "platform/kernel/resource_table.h"
#include "platform/win16.h"

namespace vt::host {
namespace {

// Reads a little-endian word byte by byte, so the data needs no alignment.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Sizes in the resource's byte layout: the header has its entry count at offset 4; an entry has
// its width at 0, its bit depth at 6 and its image id at 12.
constexpr size_t kGroupHeader = 6, kGroupEntry = 14;

// The image id of the best entry: the largest, then the deepest.
int PickImage(const kernel::ResourceEntry& group) {
    if (group.size < kGroupHeader) return -1;
    unsigned count = Word(group.data + 4);
    // The count comes from the data, so the whole array must fit before any entry is read.
    if (group.size < kGroupHeader + count * kGroupEntry) return -1;
    int best = -1, bestSize = -1, bestBits = -1;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* e = group.data + kGroupHeader + i * kGroupEntry;
        // The width is one byte, in which 0 stands for 256.
        int size = e[0] ? e[0] : 256;
        int bits = Word(e + 6);
        // Among 16 pixels at 24 bits, 32 at 4 and 32 at 8, the last wins. Of full equals the first
        // stays.
        if (size > bestSize || (size == bestSize && bits > bestBits)) {
            best = Word(e + 12);
            bestSize = size;
            bestBits = bits;
        }
    }
    return best;
}

// Bytes in a DIB row, padded to a multiple of four: 33 pixels at 1 bit give 64 / 32 * 4 = 8.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

std::optional<ModuleIcon> DecodeIconDib(const uint8_t* data, uint32_t size) {
    if (size < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, data, sizeof bi);
    int width = bi.biWidth, height = bi.biHeight / 2, bits = bi.biBitCount;
    if (bi.biSize < sizeof bi || bi.biCompression != 0 || width <= 0 || height <= 0 ||
        width > 256 || height > 256 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return std::nullopt;
    // A zero biClrUsed means a full palette, such as 16 colours at 4 bits. Deeper images than 8
    // bits have their palette size taken as 0.
    uint32_t colors = bits <= 8 ? (bi.biClrUsed ? bi.biClrUsed : 1u << bits) : 0;
    if (colors > 256) return std::nullopt;
    // For 32x32 at 4 bits with a 40-byte header: the palette is at 40, the colour bits at 40 + 64
    // = 104, the mask at 104 + 512 = 616, and the end is 744.
    size_t tableAt = bi.biSize, xorAt = tableAt + colors * 4;
    size_t andAt = xorAt + static_cast<size_t>(Stride(width, bits)) * height;
    size_t end = andAt + static_cast<size_t>(Stride(width, 1)) * height;
    // This one check bounds every read in the loops below.
    if (end > size) return std::nullopt;
    ModuleIcon icon{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        int srcRow = height - 1 - y;  // DIB rows are stored bottom up
        const uint8_t* xr = data + xorAt + static_cast<size_t>(srcRow) * Stride(width, bits);
        const uint8_t* ar = data + andAt + static_cast<size_t>(srcRow) * Stride(width, 1);
        uint32_t* out = icon.argb.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            uint8_t b, g, r, a = 0xFF;
            if (bits <= 8) {
                // Pixels are packed from the high bits down: at 4 bits x = 0 is the high nibble;
                // at 1 bit x = 9 is bit 6 of byte 1.
                int index = bits == 8   ? xr[x]
                            : bits == 4 ? (xr[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F
                                        : (xr[x / 8] >> (7 - x % 8)) & 1;
                // A short palette may leave indexes without a colour; they take entry 0, so the
                // lookup stays inside the table.
                if (static_cast<uint32_t>(index) >= colors) index = 0;
                const uint8_t* q = data + tableAt + index * 4;
                b = q[0], g = q[1], r = q[2];
            } else {
                const uint8_t* p = xr + x * (bits / 8);
                b = p[0], g = p[1], r = p[2];
                if (bits == 32) a = p[3];
            }
            // A set AND bit is transparent (where the colour bits are black).
            if ((ar[x / 8] >> (7 - x % 8)) & 1) a = 0;
            out[x] = (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
        }
    }
    return icon;
}

}  // namespace

std::optional<ModuleIcon> LoadModuleIcon() {
    const kernel::ResourceEntry* group = kernel::LookupResource(RT_GROUP_ICON, MAKEINTRESOURCE(100));
    if (!group) return std::nullopt;
    int id = PickImage(*group);
    // Covers both PickImage's -1 and an id of 0.
    if (id <= 0) return std::nullopt;
    const kernel::ResourceEntry* image = kernel::LookupResource(RT_ICON, MAKEINTRESOURCE(id));
    if (!image) return std::nullopt;
    return DecodeIconDib(image->data, image->size);
}

}  // namespace vt::host
