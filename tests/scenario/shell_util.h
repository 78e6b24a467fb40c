// Helpers shared by the program's scenario tests: profiles, the failure
// report's caption, and what a screenshot shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario/run.h"

namespace vt::scenario::program {

// The setup dialog's caption as the script names it (UTF-8).
inline const char kSetupCaption[] = "Korvella Vantrel\xC2\xAE Screen-Saver Setup";
inline const char kPromptCaption[] = "Screen Saver Password";
inline const char kChangeCaption[] = "Change Password";

// The trace's "box" style of an error report: MB_ICONHAND | MB_OK.
constexpr int kErrorStyle = 0x10;
constexpr int kFatalStatus = 255;

// "Sombrel Error!!   File: MODULE  Line: N" for some line N.
inline bool IsErrorCaption(const std::string& caption, const std::string& module) {
    std::string prefix = "Sombrel Error!!   File: " + module + "  Line: ";
    if (caption.compare(0, prefix.size(), prefix) != 0 || caption.size() == prefix.size()) return false;
    for (size_t i = prefix.size(); i < caption.size(); ++i)
        if (caption[i] < '0' || caption[i] > '9') return false;
    return true;
}

// A Control.Ini with password protection on and the given stored password.
inline std::string ProtectedIni(const std::string& storedPassword, int pwProtected = 1) {
    return "[ScreenSaver]\r\nPassword=" + storedPassword + "\r\n[Screen Saver.Vantrel]\r\nPWProtected=" +
           std::to_string(pwProtected) + "\r\n";
}

// The stored form of "abc" (and of "ABC").
inline const char kStoredAbc[] = "kiC";

// The bounding box of pixels that are not black.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
};
inline Box NonBlackBox(const Image& img, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = img.cx;
    if (y1 < 0) y1 = img.cy;
    Box b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (img.At(x, y) != 0) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

// The most frequent colour other than black.
inline uint32_t MainColor(const Image& img) {
    std::map<uint32_t, size_t> counts;
    for (uint32_t p : img.pixels)
        if (p != 0) ++counts[p];
    uint32_t best = 0;
    size_t most = 0;
    for (auto [c, n] : counts)
        if (n > most) best = c, most = n;
    return best;
}

inline int Brightness(uint32_t rgb) {
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

// Whether the run ended because the program exited by itself (not at the
// host's --frames or --until limit).
inline bool ProgramEnded(const RunResult& r) { return r.Count("host-stop") == 0 && r.Count("exit") == 1; }

inline std::vector<const TraceEvent*> Dialogs(const RunResult& r, int id) {
    std::vector<const TraceEvent*> found;
    for (const TraceEvent* e : r.Events("dialog"))
        if (e->Int("id") == id) found.push_back(e);
    return found;
}

// The value of key in section of an ini text ("" when absent).
inline std::string IniValue(const std::string& ini, const std::string& section, const std::string& key) {
    std::istringstream in(ini);
    std::string line, current;
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
        size_t i = 0;
        while (i < s.size() && s[i] == ' ') ++i;
        return s.substr(i);
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (current == section && trim(line.substr(0, eq)) == key) return trim(line.substr(eq + 1));
    }
    return "";
}

}  // namespace vt::scenario::program
