// Icons and bitmaps from resources: LoadIcon (RT_GROUP_ICON to the best
// RT_ICON image, kept as a colour bitmap and a monochrome mask), the system's
// stock icons, DrawIcon, DestroyIcon, LoadBitmap.
#include <vector>

#include "platform/gdi/wm.h"
#include "platform/kernel/resource_table.h"
#include "platform/user/controls/controls.h"
#include "platform/user/state.h"
#include "platform/user/wnd.h"

namespace vt::user {

namespace {

// Keeps the icons in a map in State(), keyed by handle. An entry either carries a stock id and no
// bitmaps, or owns a colour bitmap and a mask that must be deleted with it. LoadIcon picks an
// image with BestImage, has MakeIcon turn its DIB into the two bitmaps and files them through
// NewIcon; DrawIcon combines the pair on the target. LoadBitmap touches none of this state, and
// its bitmap belongs to the caller.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// A nonzero biClrUsed wins; otherwise the depth decides. With biClrUsed 0, 4 bits give 16 entries
// or 64 bytes, and 24 bits give no table.
size_t ColorTableSize(const BITMAPINFOHEADER& h) {
    size_t n = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? size_t(1) << h.biBitCount : 0);
    return n * sizeof(RGBQUAD);
}

// The image of an icon resource: colour and mask bitmaps for the screen.
bool MakeIcon(const kernel::ResourceEntry* res, Icon& icon) {
    if (!res || res->size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, res->data, sizeof h);
    // biHeight counts the colour image and the mask stacked on each other, so a 32x32 icon says 64
    // here and the limit is twice that of the width.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight <= 1 || h.biWidth > 256 || h.biHeight > 512) return false;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32)
        return false;
    int cx = h.biWidth, cy = h.biHeight / 2;
    size_t table = ColorTableSize(h);
    // DIB rows are padded to 32 bits. For 32x32 at 4 bits a colour row takes 16 bytes and a mask
    // row 4, so with a 40-byte header and 64-byte table the resource needs 40 + 64 + 512 + 128 =
    // 744 bytes.
    size_t xorStride = ((size_t(cx) * h.biBitCount + 31) / 32) * 4;
    size_t andStride = ((size_t(cx) + 31) / 32) * 4;
    size_t need = h.biSize + table + xorStride * size_t(cy) + andStride * size_t(cy);
    if (need > res->size) return false;

    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + table);
    BITMAPINFOHEADER hc = h;
    // The copied header gets the plain size so that the colour table can follow it directly even
    // when the resource's own header is longer. The halved height makes GDI read the colour rows
    // and stop before the mask.
    hc.biSize = sizeof(BITMAPINFOHEADER);
    hc.biHeight = cy;
    hc.biSizeImage = 0;
    std::memcpy(info.data(), &hc, sizeof hc);
    std::memcpy(info.data() + sizeof hc, res->data + h.biSize, table);
    const uint8_t* xorBits = res->data + h.biSize + table;
    const uint8_t* andBits = xorBits + xorStride * size_t(cy);

    faults::PlatformScope platform;
    HDC hdc = gdi::CreateScreenDC();
    if (!hdc) return false;
    icon.color = CreateDIBitmap(hdc, &hc, CBM_INIT, xorBits, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                DIB_RGB_COLORS);
    gdi::DestroyScreenDC(hdc);
    // The mask: rows of 16-bit words, top down, as CreateBitmap takes them.
    size_t maskStride = ((size_t(cx) + 15) / 16) * 2;
    // CreateBitmap rows are padded to 16 bits, not 32: a 16-pixel row is 4 bytes in the resource
    // but 2 here, and the copy drops the rest. The source row runs backwards because the DIB is
    // stored bottom up.
    std::vector<uint8_t> mask(maskStride * size_t(cy));
    for (int y = 0; y < cy; ++y)
        std::memcpy(mask.data() + size_t(y) * maskStride, andBits + size_t(cy - 1 - y) * andStride, maskStride);
    icon.mask = CreateBitmap(cx, cy, 1, 1, mask.data());
    icon.cx = cx;
    icon.cy = cy;
    // If one bitmap fails the other is deleted here, so a caller that gets false has nothing to
    // release.
    if (!icon.color || !icon.mask) {
        if (icon.color) DeleteObject(icon.color);
        if (icon.mask) DeleteObject(icon.mask);
        return false;
    }
    return true;
}

// Reads a 6-byte header (type at 2, count at 4) and 14-byte entries with width, height, depth at 6
// and image id at 12. The size match outweighs ordinary depths: 32x32 at 4 bits scores 1004, 48x48
// at 24 bits scores 24. On a tie the earlier entry stays, and an empty directory gives null.
const kernel::ResourceEntry* BestImage(const kernel::ResourceEntry* group) {
    if (!group || group->size < 6) return nullptr;
    const uint8_t* p = group->data;
    int count = Word(p + 4);
    if (Word(p + 2) != 1 || size_t(6 + 14 * count) > group->size) return nullptr;
    int best = -1, bestScore = -1;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + 6 + 14 * i;
        // A width or height byte of 0 means 256, which does not fit in a byte.
        int w = e[0] ? e[0] : 256, hgt = e[1] ? e[1] : 256, bits = Word(e + 6);
        int score = (w == 32 && hgt == 32 ? 1000 : 0) + bits;
        if (score > bestScore) bestScore = score, best = i;
    }
    if (best < 0) return nullptr;
    WORD id = Word(p + 6 + 14 * best + 12);
    (void)Dword;
    return kernel::LookupResource(RT_ICON, MAKEINTRESOURCE(id));
}

// Takes the next handle that is neither 0 nor in use; a counter that wraps to 0 restarts at
// 0x3000.
HICON NewIcon(const Icon& icon) {
    auto& st = State();
    HICON h;
    do {
        h = st.nextIcon++;
        if (st.nextIcon == 0) st.nextIcon = 0x3000;
    } while (!h || st.icons.count(h));
    st.icons[h] = icon;
    return h;
}

}  // namespace

void DestroyAllIcons() {
    faults::PlatformScope platform;
    for (auto& [h, icon] : State().icons) {
        if (icon.color) DeleteObject(icon.color);
        if (icon.mask) DeleteObject(icon.mask);
    }
    State().icons.clear();
}

}  // namespace vt::user

using namespace vt::user;

HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR pszIcon) {
    VT_USER_ENTRY("LoadIcon", 0);
    if (!pszIcon) return 0;
    if (!hinst) {
        if (!IS_INTRESOURCE(pszIcon)) return 0;
        WORD id = WORD(uintptr_t(pszIcon));
        if (id < 32512 || id > 32516) return 0;
        // A stock icon is entered once; loading the same id again returns the same handle.
        for (auto& [h, icon] : State().icons)
            if (icon.stockId == id) return h;
        Icon icon;
        icon.stockId = id;
        return NewIcon(icon);
    }
    // A null group or image passes through BestImage and MakeIcon, which both test for it, and
    // ends as a return of 0.
    const vt::kernel::ResourceEntry* image = BestImage(vt::kernel::LookupResource(RT_GROUP_ICON, pszIcon));
    Icon icon;
    if (!MakeIcon(image, icon)) return 0;
    return NewIcon(icon);
}

BOOL WINAPI DestroyIcon(HICON hicon) {
    VT_USER_ENTRY("DestroyIcon", FALSE);
    auto& icons = State().icons;
    auto it = icons.find(hicon);
    if (it == icons.end()) return FALSE;
    // The system's own icons stay.
    if (it->second.stockId) return TRUE;
    if (it->second.color) DeleteObject(it->second.color);
    if (it->second.mask) DeleteObject(it->second.mask);
    icons.erase(it);
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC hdc, INT x, INT y, HICON hicon) {
    VT_USER_ENTRY("DrawIcon", FALSE);
    auto& icons = State().icons;
    auto it = icons.find(hicon);
    if (it == icons.end() || !hdc) return FALSE;
    const Icon& icon = it->second;
    if (icon.stockId) return DrawSystemIcon(hdc, x, y, MAKEINTRESOURCE(icon.stockId)) ? TRUE : FALSE;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) return FALSE;
    HGDIOBJ old = SelectObject(mem, icon.mask);
    // Blitting a monochrome source paints its 0 bits in the text colour and its 1 bits in the
    // background colour. Black and white therefore make the SRCAND pass clear the pixels under 0
    // bits and keep those under 1 bits.
    COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
    BOOL ok = BitBlt(hdc, x, y, icon.cx, icon.cy, mem, 0, 0, SRCAND);
    SelectObject(mem, icon.color);
    // XOR puts the colours onto the cleared pixels. Where the mask kept the screen, a black colour
    // pixel leaves it unchanged, which is how transparency works.
    ok = BitBlt(hdc, x, y, icon.cx, icon.cy, mem, 0, 0, SRCINVERT) && ok;
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBk);
    // The icon's bitmap must leave the memory DC, since GDI does not delete a bitmap that is still
    // selected.
    if (old) SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
}

HBITMAP WINAPI LoadBitmap(HINSTANCE hinst, LPCSTR lpszBitmap) {
    VT_USER_ENTRY("LoadBitmap", 0);
    if (!hinst || !lpszBitmap) return 0;
    const vt::kernel::ResourceEntry* res = vt::kernel::LookupResource(RT_BITMAP, lpszBitmap);
    if (!res || res->size < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, res->data, sizeof h);
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0) return 0;
    size_t table = 0;
    if (h.biBitCount <= 8) table = (h.biClrUsed ? h.biClrUsed : (size_t(1) << h.biBitCount)) * sizeof(RGBQUAD);
    // A negative height marks a top-down DIB; the size check needs the row count without its sign.
    size_t height = size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    size_t stride = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    if (h.biCompression != BI_RGB || h.biSize + table + stride * height > res->size) return 0;
    HDC hdc = vt::gdi::CreateScreenDC();
    if (!hdc) return 0;
    // The resource can serve as the BITMAPINFO as it is, because its colour table already follows
    // its header and the height needs no change.
    HBITMAP hbm = CreateDIBitmap(hdc, &h, CBM_INIT, res->data + h.biSize + table,
                                 reinterpret_cast<const BITMAPINFO*>(res->data), DIB_RGB_COLORS);
    vt::gdi::DestroyScreenDC(hdc);
    return hbm;
}
