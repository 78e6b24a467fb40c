// wsprintf: the Win16 formatter.  %d %i %u %x %X take an int argument and
// print it as 16 bits; with the l prefix they print 32 bits.  The output never
// exceeds 1024 bytes, the NUL included.
#include <cstring>

#include "platform/base/faults.h"
#include "platform/kernel/strings.h"
#include "platform/win16.h"

namespace vt::kernel {
namespace {

// Also the room a caller must provide, since wsprintf is not told the size of its buffer.
constexpr size_t kWsprintfLimit = 1024;

// Collects output within a fixed capacity. Characters that do not fit are dropped, so formatting
// can run on without checking for room.
class Sink {
public:
    Sink(char* out, size_t cap) : out_(out), cap_(cap) {}
    void Put(char c) {
        // The last byte stays free for the NUL: with cap 4, three characters are stored.
        if (n_ + 1 < cap_) out_[n_++] = c;
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
    int Finish() {
        out_[n_] = '\0';
        // Counts what was stored, not what the full text would have needed.
        return static_cast<int>(n_);
    }

private:
    char* out_;
    size_t cap_;
    size_t n_ = 0;
};

struct Conversion {
    bool left = false, zero = false, alt = false;
    int width = 0, precision = -1;
    bool isLong = false;
};

// Writes `body` padded to the width; `prefix` (a sign or "0x") precedes zero padding.
void Emit(Sink& s, const Conversion& sp, const char* prefix, const char* body, size_t len) {
    size_t plen = std::strlen(prefix);
    // The prefix counts toward the width. For -42 in width 6 the padding is 3, giving "   -42", or
    // "-00042" with the zero flag. Left alignment overrides the zero flag.
    int pad = sp.width - static_cast<int>(plen + len);
    if (pad < 0) pad = 0;
    if (!sp.left && !sp.zero) s.Repeat(' ', pad);
    for (size_t i = 0; i < plen; ++i) s.Put(prefix[i]);
    if (!sp.left && sp.zero) s.Repeat('0', pad);
    for (size_t i = 0; i < len; ++i) s.Put(body[i]);
    if (sp.left) s.Repeat(' ', pad);
}

void Number(Sink& s, const Conversion& sp, uint32_t magnitude, bool negative, unsigned base, bool upper) {
    char digits[40];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Runs at least once, so 0 prints as "0" even with precision 0. The digits come out lowest
    // first and are turned round below.
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    while (n < sp.precision && n < 32) digits[n++] = '0';
    // 32 bits need at most 10 decimal digits and the precision adds zeros only up to 32 in all, so
    // 40 bytes are enough.
    char body[40];
    for (int i = 0; i < n; ++i) body[i] = digits[n - 1 - i];
    // The "0x" also goes before a zero value: "%#x" of 0 gives "0x0".
    const char* prefix = negative ? "-" : (sp.alt && base == 16 ? (upper ? "0X" : "0x") : "");
    Emit(s, sp, prefix, body, static_cast<size_t>(n));
}

// A width or precision; anything beyond the output limit means the same.
int Digits(const char*& f) {
    int v = 0;
    // Surplus digits are still read but no longer counted, so the value stays below 100000 and
    // cannot overflow.
    for (; *f >= '0' && *f <= '9'; ++f)
        if (v < 10000) v = v * 10 + (*f - '0');
    return v;
}

}  // namespace

int FormatWin16(char* out, size_t cap, const char* f, va_list args) {
    Sink s(out, cap);
    while (*f) {
        if (*f != '%') { s.Put(*f++); continue; }
        ++f;
        if (*f == '%') { s.Put(*f++); continue; }
        Conversion sp;
        // Flags may come in any order and repeat. A leading 0 is taken here as a flag, so "%05d"
        // has the zero flag and width 5.
        for (;; ++f) {
            if (*f == '-') sp.left = true;
            else if (*f == '0') sp.zero = true;
            else if (*f == '#') sp.alt = true;
            else break;
        }
        sp.width = Digits(f);
        // A '.' with no digits after it means precision 0.
        if (*f == '.') {
            ++f;
            sp.precision = Digits(f);
        }
        if (*f == 'l' || *f == 'L') { sp.isLong = true; ++f; }
        char conv = *f;
        // The format ended inside a conversion: nothing is printed for it and the text so far is
        // closed.
        if (conv == '\0') break;
        ++f;
        switch (conv) {
            case 'd': case 'i': {
                // Without l only the low 16 bits count: 40000 prints as -25536 with %d, but as
                // 40000 with %u. With l the caller must pass a 32-bit value, as that is what is
                // read.
                int32_t v = sp.isLong ? va_arg(args, int32_t) : static_cast<int16_t>(va_arg(args, int));
                // Negated as unsigned, because the lowest value has no positive int32_t:
                // -2147483648 gives 2147483648.
                uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
                Number(s, sp, mag, v < 0, 10, false);
                break;
            }
            case 'u': case 'x': case 'X': {
                uint32_t v = sp.isLong ? va_arg(args, uint32_t) : static_cast<uint16_t>(va_arg(args, int));
                Number(s, sp, v, false, conv == 'u' ? 10 : 16, conv == 'X');
                break;
            }
            case 'c': {
                char c = static_cast<char>(va_arg(args, int));
                Conversion text = sp;
                // The zero flag does not apply to text; it is padded with blanks.
                text.zero = false;
                Emit(s, text, "", &c, 1);
                break;
            }
            case 's': {
                const char* str = va_arg(args, const char*);
                if (!str) str = "(null)";
                // With a precision no more than that many bytes are read, so the string then needs
                // no NUL within them: "%.3s" of "Vantrel" gives "Van".
                size_t len = sp.precision >= 0 ? strnlen(str, static_cast<size_t>(sp.precision)) : std::strlen(str);
                Conversion text = sp;
                text.zero = false;
                Emit(s, text, "", str, len);
                break;
            }
            default:
                // Its flags and width are dropped and no argument is used up: "%5q" prints "q".
                s.Put(conv);  // an unknown conversion is copied as written
        }
    }
    return s.Finish();
}

}  // namespace vt::kernel

INT WINAPI wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list args) {
    VT_FAULT("wvsprintf", 0);
    if (!lpszOutput || !lpszFormat) return 0;
    return static_cast<INT>(vt::kernel::FormatWin16(lpszOutput, vt::kernel::kWsprintfLimit, lpszFormat, args));
}

INT WINAPI wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...) {
    VT_FAULT("wsprintf", 0);
    if (!lpszOutput || !lpszFormat) return 0;
    va_list args;
    va_start(args, lpszFormat);
    int n = vt::kernel::FormatWin16(lpszOutput, vt::kernel::kWsprintfLimit, lpszFormat, args);
    va_end(args);
    return static_cast<INT>(n);
}
