// What the resource compiler produces: a list of resources in their binary
// forms and the module definition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::rc {

struct Resource {
    uint16_t typeId = 0;   // RT_* number, or 0 when typeName is set
    std::string typeName;  // upper case
    uint16_t nameId = 0;   // integer id, or 0 when name is set
    std::string name;      // upper case
    std::vector<uint8_t> data;
};

struct ModuleDefinition {
    std::string name;
    std::string description;
    struct Export {
        std::string name;
        uint16_t ordinal;
    };
    std::vector<Export> exports;
    uint16_t heapSize = 0;
    uint16_t stackSize = 0;
};

constexpr uint16_t kRtBitmap = 2;
constexpr uint16_t kRtIcon = 3;
constexpr uint16_t kRtDialog = 5;
constexpr uint16_t kRtString = 6;
constexpr uint16_t kRtGroupIcon = 14;

// Little-endian appenders for the binary forms.
inline void PutByte(std::vector<uint8_t>& v, uint32_t b) { v.push_back(static_cast<uint8_t>(b)); }
inline void PutWord(std::vector<uint8_t>& v, uint32_t w) {
    PutByte(v, w & 0xFF);
    PutByte(v, (w >> 8) & 0xFF);
}
inline void PutDword(std::vector<uint8_t>& v, uint32_t d) {
    PutWord(v, d & 0xFFFF);
    PutWord(v, d >> 16);
}
inline void PutString(std::vector<uint8_t>& v, const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}

}  // namespace vt::rc
