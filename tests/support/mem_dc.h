// A memory DC holding a bitmap of its own, both deleted at the end: shared by
// the GDI tests and the GDI bench.  It cannot be copied (a copy would delete
// the DC and the bitmap twice).
#pragma once

#include "platform/win16.h"

namespace test_support {

struct MemDC {
    HDC hdc = 0;
    HBITMAP hbm = 0;
    HBITMAP old = 0;
    MemDC(HDC ref, int cx, int cy, bool mono = false) {
        hdc = CreateCompatibleDC(ref);
        hbm = mono ? CreateBitmap(cx, cy, 1, 1, nullptr) : CreateCompatibleBitmap(ref, cx, cy);
        old = SelectObject(hdc, hbm);
    }
    ~MemDC() {
        SelectObject(hdc, old);
        DeleteDC(hdc);
        DeleteObject(hbm);
    }
    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;
};

}  // namespace test_support
