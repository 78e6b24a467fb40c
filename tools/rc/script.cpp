/*
 * Turns a resource script into a list of binary resources for the module. The lexer runs first,
 * then a single-use recursive-descent parser walks its token vector, reading one statement at a
 * time. String table entries gather in one map across the whole script and are packed only after
 * the last statement, while other statements produce their resources as they are read. Numbers and
 * window styles share one expression grammar, so arithmetic, constants and flag lists can appear
 * wherever a value is expected. The first error throws with the file and line of the token at
 * fault, so the caller gets either a full list or none.
 */
#include "tools/rc/script.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "tools/rc/constants.h"
#include "tools/rc/diag.h"
#include "tools/rc/images.h"

namespace vt::rc {
namespace {

using Kind = Token::Kind;

// Script strings are code page 1252 bytes, which may be negative as plain char; toupper is
// undefined for those without the cast to unsigned char.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

constexpr uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsPopup = 0x80000000;
constexpr uint32_t kWsBorder = 0x00800000, kWsSysMenu = 0x00080000, kWsCaption = 0x00C00000;
constexpr uint32_t kWsGroup = 0x00020000, kWsTabStop = 0x00010000, kDsSetFont = 0x40;

// A style expression: bits set and, through NOT, bits removed from the
// statement's default style.
struct Style {
    uint32_t set = 0, clear = 0;
    // Merges the script's style into a default. With base 0x50010000 and an expression of NOT
    // 0x00010000, the result is 0x50000000; with base 0 only the bits named positively remain.
    uint32_t Apply(uint32_t base) const { return (base | set) & ~clear; }
};

// One dialog control as the template stores it.
struct Control {
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    uint32_t style = 0;
    uint8_t classByte = 0;  // 0x80.. for a predefined class, 0 for classname
    std::string className;
    bool textIsOrdinal = false;
    int textOrdinal = 0;
    std::string text;
};

class Parser {
public:
    // dir_ is computed from the member rcPath_, since the parameter has been moved from by then.
    // This relies on rcPath_ being declared before dir_, because members are initialised in
    // declaration order.
    Parser(const std::vector<Token>& tokens, std::string rcPath)
        : t_(tokens), rcPath_(std::move(rcPath)), dir_(std::filesystem::path(rcPath_).parent_path()) {}

    // May be called once, as it moves the result out of the parser. EmitStrings has to wait for
    // the loop to finish: two STRINGTABLE statements may add ids to the same block.
    std::vector<Resource> Run() {
        while (Peek().kind != Kind::End) Statement();
        EmitStrings();
        return std::move(out_);
    }

private:
    // ---- tokens ----
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    // Stays on the last token instead of running off the vector, so repeated calls at the end keep
    // returning End. This and the clamp in Peek need a non-empty list that finishes with an End
    // token.
    const Token& Next() {
        const Token& t = t_[pos_];
        if (pos_ + 1 < t_.size()) ++pos_;
        return t;
    }
    [[noreturn]] void Fail(const Token& at, const std::string& msg) const { throw RcError(at.file, at.line, msg); }
    static std::string Describe(const Token& t) {
        switch (t.kind) {
            case Kind::End: return "end of file";
            case Kind::String: return "string \"" + t.text + "\"";
            default: return "'" + t.text + "'";
        }
    }
    bool IsPunct(const Token& t, char c) const { return t.kind == Kind::Punct && t.text.size() == 1 && t.text[0] == c; }
    bool IsWord(const Token& t, const char* w) const { return t.kind == Kind::Ident && Upper(t.text) == w; }
    void Expect(char c) {
        if (!IsPunct(Peek(), c)) Fail(Peek(), std::string("expected '") + c + "' but found " + Describe(Peek()));
        Next();
    }
    // A negative value still needs its comma: "10 -5" reads as one expression and gives 5, not two
    // arguments.
    void Comma() {
        if (IsPunct(Peek(), ',')) Next();  // the resource compiler's commas are optional
    }
    // The brace and word forms are tested separately from each other, so a block opened with BEGIN
    // may be closed with a brace.
    bool IsBegin(const Token& t) const { return IsPunct(t, '{') || IsWord(t, "BEGIN"); }
    bool IsEnd(const Token& t) const { return IsPunct(t, '}') || IsWord(t, "END"); }
    void ExpectBegin() {
        if (!IsBegin(Peek())) Fail(Peek(), "expected BEGIN but found " + Describe(Peek()));
        Next();
    }
    std::string ExpectString(const char* what) {
        if (Peek().kind != Kind::String) Fail(Peek(), std::string("expected ") + what + " (a quoted string) but found " + Describe(Peek()));
        return Next().text;
    }
    // The options are read past and dropped; nothing in Resource records them.
    void SkipLoadOptions() {
        static const std::set<std::string> kOptions = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE",
                                                       "DISCARDABLE", "PURE", "IMPURE"};
        while (Peek().kind == Kind::Ident && kOptions.count(Upper(Peek().text))) Next();
    }

    // ---- expressions ----
    int64_t Primary() {
        const Token& t = Peek();
        if (IsPunct(t, '(')) {
            Next();
            // Parentheses restart at the lowest precedence, so an inner flag list such as (1 | 4)
            // * 2 works and gives 10.
            Style s = StyleExpr();
            Expect(')');
            return s.Apply(0);
        }
        if (IsPunct(t, '-')) { Next(); return -Primary(); }
        // The mask keeps the complement to 32 bits: ~0 becomes 0xFFFFFFFF rather than a 64-bit -1.
        if (IsPunct(t, '~')) { Next(); return ~Primary() & 0xFFFFFFFF; }
        if (t.kind == Kind::Number) { Next(); return t.number; }
        if (t.kind == Kind::Ident) {
            // Script #defines were already replaced by the lexer, so an identifier that reaches
            // this point is either a built-in constant or an error.
            if (auto v = BuiltinConstant(t.text)) { Next(); return *v; }
            Fail(t, "unknown name '" + t.text + "' (not #define'd and not a Win16 constant)");
        }
        Fail(t, "expected a number but found " + Describe(t));
    }
    // Each level calls the next tighter one for its operands and loops to group from the left, so
    // 12 / 3 * 2 is 8. From tightest to loosest the order is unary, * and /, + and -, &, then |
    // with NOT in StyleExpr.
    int64_t MulExpr() {
        int64_t v = Primary();
        while (IsPunct(Peek(), '*') || IsPunct(Peek(), '/')) {
            bool mul = Next().text == "*";
            // Remembers where the divisor starts, so that a division by zero is reported there and
            // not at the token after it.
            const Token& at = Peek();
            int64_t r = Primary();
            if (!mul && r == 0) Fail(at, "division by zero");
            v = mul ? v * r : v / r;
        }
        return v;
    }
    int64_t AddExpr() {
        int64_t v = MulExpr();
        while (IsPunct(Peek(), '+') || IsPunct(Peek(), '-')) {
            bool add = Next().text == "+";
            int64_t r = MulExpr();
            v = add ? v + r : v - r;
        }
        return v;
    }
    int64_t AndExpr() {
        int64_t v = AddExpr();
        while (IsPunct(Peek(), '&')) { Next(); v &= AddExpr(); }
        return v;
    }
    // Reads terms joined by | into the two masks. NOT covers the whole term up to the next |. The
    // last mention of a bit wins, because each branch removes its bits from the other mask:
    // 0x00800000 | NOT 0x00800000 ends with set 0 and clear 0x00800000. Thus set and clear never
    // overlap.
    Style StyleExpr() {
        Style s;
        for (;;) {
            if (IsWord(Peek(), "NOT")) {
                Next();
                uint32_t v = static_cast<uint32_t>(AndExpr());
                s.clear |= v;
                s.set &= ~v;
            } else {
                uint32_t v = static_cast<uint32_t>(AndExpr());
                s.set |= v;
                s.clear &= ~v;
            }
            if (!IsPunct(Peek(), '|')) return s;
            Next();
        }
    }
    int Number16(const char* what) {
        const Token& at = Peek();
        int64_t v = StyleExpr().Apply(0);
        // Reading the low 32 bits as signed lets -1, which arrives as 0xFFFFFFFF, pass as -1. The
        // range joins signed and unsigned words, so -32768 and 65535 are both accepted while 65536
        // fails. Callers that can't take negatives check for them themselves.
        int64_t sv = static_cast<int32_t>(static_cast<uint32_t>(v));
        if (sv < -32768 || sv > 65535) Fail(at, std::string(what) + " " + std::to_string(sv) + " does not fit in 16 bits");
        return static_cast<int>(sv);
    }

    // ---- statements ----
    void Statement() {
        if (IsWord(Peek(), "STRINGTABLE")) { StringTable(); return; }
        const Token nameTok = Peek();
        Resource r;
        if (nameTok.kind == Kind::String) {
            r.name = Upper(Next().text);
            if (r.name.empty()) Fail(nameTok, "a resource name may not be empty");
        } else if (nameTok.kind == Kind::Ident && !BuiltinConstant(nameTok.text)) {
            r.name = Upper(Next().text);
        } else {
            int id = Number16("resource id");
            // Zero is refused because a nameId of 0 means that the resource is identified by its
            // name.
            if (id <= 0 || id > 0xFFFF) Fail(nameTok, "resource id must be 1..65535");
            r.nameId = static_cast<uint16_t>(id);
        }
        const Token typeTok = Next();
        std::string type;
        if (typeTok.kind == Kind::Ident || typeTok.kind == Kind::String) type = Upper(typeTok.text);
        else if (typeTok.kind == Kind::Number) r.typeId = static_cast<uint16_t>(typeTok.number);
        else Fail(typeTok, "expected a resource type after the name but found " + Describe(typeTok));
        // The built-in types are matched only when written as bare words. A quoted "DIALOG" or
        // "BITMAP" is a user-defined type name, and its file is stored byte for byte.
        if (typeTok.kind == Kind::Ident && type == "DIALOG") { Dialog(r, nameTok); return; }
        for (const char* unsupported : {"MENU", "ACCELERATORS", "CURSOR", "RCDATA", "VERSIONINFO", "DIALOGEX"})
            if (typeTok.kind == Kind::Ident && type == unsupported) Fail(typeTok, "resource type " + type + " is not supported");
        SkipLoadOptions();
        const Token fileTok = Peek();
        std::string file = ExpectString("a file name");
        // Relative names resolve against the script's folder, not the current directory; an
        // absolute name replaces dir_ entirely.
        std::filesystem::path path = dir_ / file;
        std::string bytes = ReadFileBytes(path.string(), fileTok.file, fileTok.line);
        if (typeTok.kind == Kind::Ident && type == "BITMAP") {
            r.typeId = kRtBitmap;
            r.data = PackedDibFromBmp(bytes, path.string(), fileTok.file, fileTok.line);
        } else if (typeTok.kind == Kind::Ident && type == "ICON") {
            IconResources(bytes, path.string(), fileTok.file, fileTok.line, r, nextIconId_, out_);
            return;
        } else {
            if (r.typeId == 0) r.typeName = type;
            // Reached by a type number of 0 or an empty quoted type. Either would leave the
            // resource with no type, since typeId 0 says that typeName holds it.
            if (r.typeId == 0 && r.typeName.empty()) Fail(typeTok, "empty resource type");
            r.data.assign(bytes.begin(), bytes.end());
        }
        Add(std::move(r), nameTok);
    }

    // Type and name must both match for a duplicate, so a bitmap and a dialog may share id 1.
    // Names were upper-cased before this, which makes the comparison ignore case.
    void Add(Resource r, const Token& at) {
        for (const Resource& o : out_)
            if (o.typeId == r.typeId && o.typeName == r.typeName && o.nameId == r.nameId && o.name == r.name)
                Fail(at, "duplicate resource " + (r.name.empty() ? std::to_string(r.nameId) : r.name));
        out_.push_back(std::move(r));
    }

    void StringTable() {
        Next();
        SkipLoadOptions();
        ExpectBegin();
        while (!IsEnd(Peek())) {
            if (Peek().kind == Kind::End) Fail(Peek(), "STRINGTABLE without END");
            const Token at = Peek();
            int id = Number16("string id");
            // Number16 lets negatives through, and the cast to uint16_t below would turn -1 into
            // id 65535.
            if (id < 0) Fail(at, "string id must be 0..65535");
            Comma();
            std::string text = ExpectString("the string's text");
            // EmitStrings stores the length in one byte, so 255 is the largest that fits.
            if (text.size() > 255) Fail(at, "string " + std::to_string(id) + " is longer than 255 characters");
            // The map outlives this statement, so an id repeated in a later STRINGTABLE is caught
            // as well; emplace leaves the first text in place and reports false.
            if (!strings_.emplace(static_cast<uint16_t>(id), text).second)
                Fail(at, "duplicate string id " + std::to_string(id));
        }
        Next();
    }

    // Packs strings into blocks of 16 consecutive ids, numbered from 1. Id 17 gives (17 >> 4) + 1
    // = 2, and block 2 holds ids 16 to 31. A block is created only if at least one of its ids is
    // in use.
    void EmitStrings() {
        std::map<uint16_t, std::vector<uint8_t>> blocks;
        for (const auto& entry : strings_) blocks.emplace(static_cast<uint16_t>((entry.first >> 4) + 1), std::vector<uint8_t>{});
        for (auto& [b, data] : blocks) {
            uint32_t first = static_cast<uint32_t>(b - 1) << 4;
            // The counter is 32 bits wide on purpose: the last block, 4096, runs from 65520 to
            // 65535, and a 16-bit counter would wrap to 0 before reaching the limit.
            for (uint32_t id = first; id < first + 16; ++id) {
                auto it = strings_.find(static_cast<uint16_t>(id));
                // An unused id still writes a zero length byte, because a string is found by its
                // position in the block and a gap would shift all that follow.
                std::string s = it == strings_.end() ? std::string() : it->second;
                PutByte(data, static_cast<uint32_t>(s.size()));
                data.insert(data.end(), s.begin(), s.end());
            }
            Resource r;
            r.typeId = kRtString;
            r.nameId = b;
            r.data = std::move(data);
            out_.push_back(std::move(r));
        }
    }

    // Parses the whole statement before writing a byte, since the template puts the final style
    // and the control count ahead of everything else.
    void Dialog(Resource r, const Token& nameTok) {
        r.typeId = kRtDialog;
        SkipLoadOptions();
        int x = Number16("x"); Comma();
        int y = Number16("y"); Comma();
        int cx = Number16("width"); Comma();
        int cy = Number16("height");
        bool haveStyle = false, haveFont = false, haveCaption = false;
        Style style;
        std::string caption, face, menu, cls;
        int pointSize = 0;
        // Header clauses may come in any order, and a repeated one replaces the earlier value. End
        // of file matches no clause, so a missing BEGIN fails here instead of looping.
        while (!IsBegin(Peek())) {
            const Token& t = Peek();
            if (IsWord(t, "STYLE")) { Next(); style = StyleExpr(); haveStyle = true; }
            else if (IsWord(t, "CAPTION")) { Next(); caption = ExpectString("the caption"); haveCaption = true; }
            else if (IsWord(t, "FONT")) { Next(); pointSize = Number16("point size"); Comma(); face = ExpectString("the font's face name"); haveFont = true; }
            else if (IsWord(t, "MENU")) { Next(); const Token& m = Next(); if (m.kind == Kind::Number) Fail(m, "a dialog menu must be named"); menu = Upper(m.text); }
            else if (IsWord(t, "CLASS")) { Next(); cls = ExpectString("the class name"); }
            else Fail(t, "expected STYLE, CAPTION, FONT, MENU, CLASS or BEGIN but found " + Describe(t));
        }
        Next();
        std::vector<Control> controls;
        while (!IsEnd(Peek())) {
            if (Peek().kind == Kind::End) Fail(Peek(), "DIALOG without END");
            controls.push_back(ControlStatement());
        }
        Next();
        // The count occupies a single byte in the template.
        if (controls.size() > 255) Fail(nameTok, "a dialog holds at most 255 controls");
        // A STYLE clause replaces the default 0x80880000 rather than adding to it, so NOT has
        // nothing to remove there. CAPTION and FONT then add their bits either way: the default
        // with both becomes 0x80C80040.
        uint32_t dlgStyle = haveStyle ? style.Apply(0) : (kWsPopup | kWsBorder | kWsSysMenu);
        if (haveCaption) dlgStyle |= kWsCaption;
        if (haveFont) dlgStyle |= kDsSetFont;
        std::vector<uint8_t>& d = r.data;
        PutDword(d, dlgStyle);
        PutByte(d, static_cast<uint32_t>(controls.size()));
        // Negative values convert to unsigned and keep their low 16 bits, so -1 is stored as FF
        // FF.
        PutWord(d, x); PutWord(d, y); PutWord(d, cx); PutWord(d, cy);
        PutString(d, menu);
        PutString(d, cls);
        PutString(d, caption);
        // Tests the style bit and not haveFont, because the bit is what announces these fields to
        // a reader. A STYLE that sets it without a FONT clause writes size 0 and an empty face,
        // which keeps the layout consistent.
        if (dlgStyle & kDsSetFont) {
            PutWord(d, pointSize);
            PutString(d, face);
        }
        for (const Control& c : controls) {
            PutWord(d, c.x); PutWord(d, c.y); PutWord(d, c.cx); PutWord(d, c.cy);
            PutWord(d, c.id);
            PutDword(d, c.style);
            // A predefined class takes one byte with the high bit set and no terminator; any other
            // class is a zero-terminated name.
            if (c.classByte) PutByte(d, c.classByte);
            else PutString(d, c.className);
            // The 0xFF byte marks a 16-bit ordinal in place of a text string.
            if (c.textIsOrdinal) { PutByte(d, 0xFF); PutWord(d, c.textOrdinal); }
            else PutString(d, c.text);
            // Length of the control's creation data, of which there is none.
            PutByte(d, 0);
        }
        Add(std::move(r), nameTok);
    }

    // Expects an upper-case name. Zero means not predefined and tells the caller to keep the class
    // name.
    static uint8_t PredefinedClass(const std::string& upper) {
        if (upper == "BUTTON") return 0x80;
        if (upper == "EDIT") return 0x81;
        if (upper == "STATIC") return 0x82;
        if (upper == "LISTBOX") return 0x83;
        if (upper == "SCROLLBAR") return 0x84;
        if (upper == "COMBOBOX") return 0x85;
        return 0;
    }

    void Rect(Control& c) {
        c.x = Number16("x"); Comma();
        c.y = Number16("y"); Comma();
        c.cx = Number16("width"); Comma();
        c.cy = Number16("height");
    }

    // The optional trailing style of the short control statements.
    void OptionalStyle(Control& c, uint32_t base) {
        Style s;
        // The comma is required here, unlike elsewhere: without it, the keyword of the next
        // control statement would be taken for a style expression.
        if (IsPunct(Peek(), ',')) { Next(); s = StyleExpr(); }
        c.style = s.Apply(base);
    }

    // Reads one control in either the general CONTROL form, where the style comes before the
    // rectangle, or a short form, where an optional style comes last. Both start from a visible
    // child window, 0x50000000, so NOT can remove those bits.
    Control ControlStatement() {
        const Token kw = Next();
        if (kw.kind != Kind::Ident) Fail(kw, "expected a control statement but found " + Describe(kw));
        std::string word = Upper(kw.text);
        Control c;
        const uint32_t child = kWsChild | kWsVisible;
        if (word == "CONTROL") {
            if (Peek().kind == Kind::String) c.text = Next().text;
            else { c.textIsOrdinal = true; c.textOrdinal = Number16("control text ordinal"); }
            Comma();
            c.id = Number16("control id"); Comma();
            const Token cls = Next();
            if (cls.kind != Kind::String && cls.kind != Kind::Ident) Fail(cls, "expected the control's class but found " + Describe(cls));
            c.classByte = PredefinedClass(Upper(cls.text));
            // The name is kept as written, not upper-cased as it was for the lookup.
            if (!c.classByte) c.className = cls.text;
            Comma();
            Style s = StyleExpr(); Comma();
            c.style = s.Apply(child);
            Rect(c);
            if (IsPunct(Peek(), ',')) Fail(Peek(), "extended styles are not supported in Win16 dialogs");
            return c;
        }
        // Defaults of the short forms. EDITTEXT starts as 0x50000000 | 0x00810000 = 0x50810000,
        // and a trailing NOT WS_BORDER leaves 0x50010000. Where hasText is false the statement
        // begins directly with the id, so a quoted string there is an error.
        struct Short { const char* word; uint8_t cls; uint32_t style; bool hasText; };
        static const Short kShort[] = {
            {"LTEXT", 0x82, 0x00 | kWsGroup, true},
            {"CTEXT", 0x82, 0x01 | kWsGroup, true},
            {"RTEXT", 0x82, 0x02 | kWsGroup, true},
            {"EDITTEXT", 0x81, 0x00 | kWsBorder | kWsTabStop, false},
            {"PUSHBUTTON", 0x80, 0x00 | kWsTabStop, true},
            {"DEFPUSHBUTTON", 0x80, 0x01 | kWsTabStop, true},
            {"CHECKBOX", 0x80, 0x02 | kWsTabStop, true},
            {"AUTOCHECKBOX", 0x80, 0x03 | kWsTabStop, true},
            {"RADIOBUTTON", 0x80, 0x04 | kWsTabStop, true},
            {"AUTORADIOBUTTON", 0x80, 0x09 | kWsTabStop, true},
            {"GROUPBOX", 0x80, 0x07, true},
            {"SCROLLBAR", 0x84, 0x0000, false},
            {"LISTBOX", 0x83, 0x0001 | kWsBorder, false},  // LBS_NOTIFY
        };
        for (const Short& s : kShort) {
            if (word != s.word) continue;
            c.classByte = s.cls;
            if (s.hasText) { c.text = ExpectString("the control's text"); Comma(); }
            c.id = Number16("control id"); Comma();
            Rect(c);
            OptionalStyle(c, child | s.style);
            return c;
        }
        Fail(kw, "unknown control statement '" + kw.text + "'");
    }

    // A reference, not a copy: the token vector must outlive the parser, as the lexer does in
    // CompileScript.
    const std::vector<Token>& t_;
    size_t pos_ = 0;
    std::string rcPath_;
    std::filesystem::path dir_;
    std::vector<Resource> out_;
    // Ordered by id and shared by all STRINGTABLE statements; the ordering doesn't affect which
    // block an id goes to.
    std::map<uint16_t, std::string> strings_;
    uint16_t nextIconId_ = 1;
};

}  // namespace

std::vector<Resource> CompileScript(const std::string& rcPath) {
    Lexer lexer(rcPath);
    Parser parser(lexer.Tokens(), rcPath);
    return parser.Run();
}

}  // namespace vt::rc
