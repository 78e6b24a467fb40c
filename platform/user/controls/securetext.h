// A text buffer that leaves nothing behind: every block it gives up (when it
// grows, when it is cleared or destroyed) is zeroed first, so typed passwords
// do not linger in freed memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace vt::user::ctl {

// Zeroes `n` bytes at `p` in a way the compiler may not drop.
void SecureZero(void* p, size_t n);

class SecureText {
public:
    SecureText() = default;
    ~SecureText();
    SecureText(const SecureText&) = delete;
    SecureText& operator=(const SecureText&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return data_ ? data_ : ""; }
    char operator[](size_t i) const { return data_[i]; }
    std::string_view view() const { return {data(), size_}; }

    void Assign(std::string_view s);
    void Insert(size_t pos, std::string_view s);
    void Erase(size_t pos, size_t n);
    // Zeroes and frees the whole buffer.
    void Clear();

private:
    void Reserve(size_t n);

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace vt::user::ctl
