// vt_rc: compiles a resource script (and module-definition file) into a C++
// source holding the module's resource directory.
//
//   vt_rc --rc FILE.rc [--def FILE.def] --symbol NAME --out FILE.cpp
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/rc/deffile.h"
#include "tools/rc/diag.h"
#include "tools/rc/emit.h"
#include "tools/rc/script.h"

namespace {

int Usage(const char* why) {
    std::fprintf(stderr, "vt_rc: %s\nusage: vt_rc --rc FILE.rc [--def FILE.def] --symbol NAME --out FILE.cpp\n", why);
    return 2;
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string rc, def, symbol, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return Usage(("missing value after " + a).c_str());
        if (a == "--rc") rc = argv[++i];
        else if (a == "--def") def = argv[++i];
        else if (a == "--symbol") symbol = argv[++i];
        else if (a == "--out") out = argv[++i];
        else return Usage(("unknown argument " + a).c_str());
    }
    if (rc.empty() || symbol.empty() || out.empty()) return Usage("--rc, --symbol and --out are required");
    if (!IsIdentifier(symbol)) return Usage("--symbol must be a C++ identifier");
    try {
        std::vector<vt::rc::Resource> resources = vt::rc::CompileScript(rc);
        vt::rc::ModuleDefinition module;
        if (!def.empty()) module = vt::rc::ParseDefFile(def);
        else module.name = std::filesystem::path(rc).stem().string();
        std::string text = vt::rc::EmitModule(symbol, module, resources);
        // Written beside and renamed, so a failed run never leaves half a file
        // that the build would take as up to date.
        std::string tmp = out + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!f) throw vt::rc::RcError(out, 0, "cannot create the output file");
            f << text;
            f.close();
            if (!f) throw vt::rc::RcError(out, 0, "cannot write the output file");
        }
        std::filesystem::rename(tmp, out);
    } catch (const vt::rc::RcError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vt_rc: %s\n", e.what());
        return 1;
    }
    return 0;
}
