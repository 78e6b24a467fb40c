// Errors of the resource compiler: every one names the file and line of the
// offending input, so a bad script is fixed where it is.
#pragma once

#include <stdexcept>
#include <string>

namespace vt::rc {

class RcError : public std::runtime_error {
public:
    RcError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(Format(file, line, message)) {}

private:
    static std::string Format(const std::string& file, int line, const std::string& message) {
        if (line > 0) return file + ":" + std::to_string(line) + ": error: " + message;
        return file + ": error: " + message;
    }
};

// Converts UTF-8 text to code page 1252; a character outside it is an error
// at `file:line`.
std::string Utf8ToCp1252(const std::string& utf8, const std::string& file, int line);

// Reads a whole file; throws RcError naming `fromFile:fromLine` when it cannot.
std::string ReadFileBytes(const std::string& path, const std::string& fromFile, int fromLine);

}  // namespace vt::rc
