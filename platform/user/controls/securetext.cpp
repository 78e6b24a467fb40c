/*
 * Edits work in one heap block, where size_ counts the text and capacity_ also has room for the
 * closing NUL. Assign and Insert call Reserve before they write, and Reserve may move data_, so a
 * pointer taken from data() does not survive growth or Clear.
 */
#include "platform/user/controls/securetext.h"

#include <cstring>
#include <new>

namespace vt::user::ctl {

void SecureZero(void* p, size_t n) {
    if (!p || n == 0) return;
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--) *v++ = 0;
}

SecureText::~SecureText() { Clear(); }

void SecureText::Clear() {
    SecureZero(data_, capacity_);
    delete[] data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void SecureText::Reserve(size_t n) {
    if (n + 1 <= capacity_) return;
    // Capacity doubles from 32: 40 characters need 41 bytes and get 64.
    size_t cap = capacity_ ? capacity_ : 32;
    while (cap < n + 1) cap *= 2;
    char* fresh = new char[cap];
    std::memset(fresh, 0, cap);
    if (data_) std::memcpy(fresh, data_, size_);
    SecureZero(data_, capacity_);
    delete[] data_;
    data_ = fresh;
    capacity_ = cap;
}

void SecureText::Assign(std::string_view s) {
    // The old text is zeroed even when the new one fits in place.
    SecureZero(data_, capacity_);
    size_ = 0;
    Reserve(s.size());
    if (!s.empty()) std::memcpy(data_, s.data(), s.size());
    size_ = s.size();
    data_[size_] = '\0';
}

void SecureText::Insert(size_t pos, std::string_view s) {
    if (pos > size_) pos = size_;
    Reserve(size_ + s.size());
    std::memmove(data_ + pos + s.size(), data_ + pos, size_ - pos);
    std::memcpy(data_ + pos, s.data(), s.size());
    size_ += s.size();
    data_[size_] = '\0';
}

void SecureText::Erase(size_t pos, size_t n) {
    if (pos >= size_ || n == 0) return;
    // Subtracting keeps a huge n from overflowing pos + n. Erasing 2 at 1 from "abcdef" leaves
    // "adef" and zeroes bytes 4 and 5, which also terminates the text.
    if (n > size_ - pos) n = size_ - pos;
    std::memmove(data_ + pos, data_ + pos + n, size_ - pos - n);
    size_ -= n;
    // The bytes past the new end held text too.
    SecureZero(data_ + size_, n);
}

}  // namespace vt::user::ctl
