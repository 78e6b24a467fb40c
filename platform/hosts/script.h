// The headless host's script: one command a line, each waiting for its
// condition and then acting.  Parsing is separate from running so that a bad
// script is refused before the program starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/keys.h"

namespace vt::host {

struct ScriptCommand {
    enum class Kind {
        Wait,        // n = milliseconds
        Frames,      // n = ticks of timer 1
        Window,      // text = caption (code page 1252)
        Key,         // chord
        KeyDown,     // chord.vk
        KeyUp,       // chord.vk
        Type,        // text (code page 1252)
        Move,        // x, y
        Click,       // button, and x, y when hasPos
        Down,        // button
        Up,          // button
        Answer,      // n = IDOK, IDCANCEL, IDYES or IDNO
        Close,
        Screenshot,  // text = file name (as written)
        Signal,      // n = SIGTERM, SIGINT or SIGHUP, raised on the process
    };
    Kind kind = Kind::Wait;
    int line = 0;          // 1-based line number in the file
    std::string source;    // the line as written (UTF-8), for messages
    uint32_t n = 0;
    std::string text;
    KeyChord chord;
    int button = 0;        // 0 left, 1 right, 2 middle
    bool hasPos = false;
    int x = 0, y = 0;
};

struct Script {
    std::vector<ScriptCommand> commands;
};

// Parses a whole script (UTF-8).  False with "line N: ..." for the first bad
// line.
bool ParseScript(std::string_view text, Script& out, std::string& error);
// Reads and parses a script file; false with a message naming the file or line.
bool LoadScript(const std::string& path, Script& out, std::string& error);

// A short name of the command kind ("wait", "window", ...).
const char* ScriptCommandName(ScriptCommand::Kind kind);

}  // namespace vt::host
