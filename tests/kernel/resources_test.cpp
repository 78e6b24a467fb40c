// Every string of Vantrel's string tables with its exact text, the three
// dialog templates control by control, the bitmaps, the icon, the help files
// and the module definition, read back through the kernel's resource calls.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/diag.h"
#include "platform/kernel/resource_table.h"
#include "platform/win16.h"

// Compares Vantrel's compiled resources with expected values written out in full, so a change to
// the resource script has to be matched here. The string tests run LoadString against one table,
// both for the ids it holds and for those it must not hold. Each dialog test fetches a template,
// decodes it through a bounds-checked byte reader into plain structs, and compares these control
// by control. The remaining tests check sizes and headers of bitmaps and icons, look into the help
// files, read the module definition and exercise the find, load, lock, unlock and free sequence of
// resource handles.
extern const vt::kernel::ResourceModule vt_resources_vt_res_vantrel;

namespace {

// One expected string. The table of these is used in two directions: each entry must load with
// exactly this text, and an id without an entry must load nothing. A string added to the script
// therefore needs an entry here as well.
struct StringCase {
    UINT id;
    const char* text;  // code page 1252
};

// Texts in code page 1252 (\256 is the registered sign).  The failure
// messages keep their odd spellings: they are the system's own texts.
const StringCase kStrings[] = {
    {80, "Control.Ini"},
    {82, "1.2"},
    {84, "You have entered an incorrect new password."},
    {86, "You have entered an incorrect old password."},
    {87, "You have entered an incorrect password."},
    {88, "Invalid password"},
    {92, "PWProtected"},
    {94, "Screen Saver"},
    {96, "Not enough free System Resources to run the %s\256 screen saver - see the help file."},
    {128, "Vantrel"},
    {160, "Bears"},
    {162, "Bear Max Step Size"},
    {164, "Bear Frame Rate"},
    {166, "Snows"},
    {168, "Snow Max Step Size"},
    {170, "Snow Frame Rate"},
    {172, "Mountains Scrolling"},
    {176, "About Vantrel\256 Screen Saver"},
    {178, "               Vantrel Screen Saver\n                         Version %s\n\nCopyright (c) 1993-2026 Korvella Software.\n    All rights reserved."},
    {512, "Sombrel Critical Error!  File: %s  Line: %d"},
    {516, "An unknown critical error has occurred!"},
    {518, "Not enough memory to run the screen saver!"},
    {57344, "Sombrel Error!!   File: %s  Line: %d"},
    {57346, "AllocGDIMem() failed - could not allocate GDI memory."},
    {57347, "AllocMem() failed - could not allocate memory."},
    {57348, "AppendMenu() failed - could not append an item to a menu."},
    {57352, "BitBlt() failed."},
    {57354, "BringWindowToTop() failed - could not bring the window to the top."},
    {57356, "chdir() failed - could not attach to directory %s."},
    {57360, "CheckMenuItem() failed - the menu item does not exist."},
    {57364, "CloseClipboard() failed - could not close the clipboard."},
    {57366, "CombineRgn() failed - could not combine two regions into a new region."},
    {57368, "ComboBox_AddString() failed - could not add a string to a combo box."},
    {57372, "ComboBox_DeleteString() failed - could not delete a string from a combo box."},
    {57374, "ComboBox_Dir() failed - could not list the files of a directory in a combo box."},
    {57376, "ComboBox_GetLBText() failed - could not get a string from a combo box."},
    {57380, "ComboBox_GetLBTextLen() failed - could not get the length of a string in a combo box."},
    {57384, "ComboBox_GetText() failed - could not get the text of a combo box."},
    {57388, "ComboBox_InsertString() failed - could not insert a string into a combo box."},
    {57390, "ComboBox_LimitText() failed - could not limit the text of a combo box."},
    {57392, "ComboBox_SelectString() failed - could not find the string %s in a combo box."},
    {57396, "ComboBox_SetCurSel() failed - could not select an item of a combo box."},
    {57398, "ComboBox_SetEditSel() failed - could not select the text of a combo box."},
    {57400, "CommDlgExtendedError() failed - a common dialog box reported an error."},
    {57404, "CreateBitmap() failed."},
    {57406, "CreateCompatibleBitmap() failed - could not create a bitmap compatible with a device."},
    {57408, "CreateCompatibleDC() failed."},
    {57412, "CreateDC() failed - could not create a device context."},
    {57416, "CreateDialog() failed - could not create a modeless dialog box."},
    {57417, "CreateDIBitmap() failed - could not create a DDB from a DIB."},
    {57418, "CreateFont() failed - could not create a font."},
    {57420, "CreateFontIndirect() failed - could not create a font from a structure."},
    {57424, "CreateIC() failed - could not create an information context."},
    {57425, "CreatePalette() failed - could not create a logical palette."},
    {57426, "CreatePatternBrush() failed - could not create a brush from a bitmap."},
    {57427, "CreatePen() failed - could not create a pen."},
    {57428, "CreatePenIndirect() failed - could not create a pen from a structure."},
    {57429, "CreatePolygonRgn() failed - could not create a region from a polygon."},
    {57430, "CreateRectRgn() failed - could not create a region from four integers."},
    {57431, "CreateRectRgnIndirect() failed - could not create a region from a rectangle."},
    {57432, "CreateSolidBrush() failed - could not create a solid brush."},
    {57436, "CreateWindow() failed - could not create a window."},
    {57438, "CreateWindowEx() failed - could not create a window."},
    {57440, "Ctl3dRegister() failed - could not register with the 3D control library."},
    {57444, "Ctl3dAutoSubclass() failed - could not subclass the dialogs for 3D controls."},
    {57448, "Ctl3dColorChange() failed - could not change the colours of the 3D controls."},
    {57452, "Ctl3dSubClassCtl() failed - could not subclass a control for 3D drawing."},
    {57456, "DeleteDC() failed - could not delete device context."},
    {57460, "DeleteObject() failed - could not delete object."},
    {57464, "DestroyIcon() failed - could not release icon."},
    {57468, "DestroyMenu() failed - could not destroy menu."},
    {57472, "DestroyWindow() failed - could not destroy window."},
    {57476, "DialogBox() failed - could not create dialog box."},
    {57477, "DPtoLP() failed - could not convert device points to logical points."},
    {57478, "DrawIcon() failed - could not draw icon."},
    {57480, "Ellipse() failed - could not draw an ellipse."},
    {57484, "EnableMenuItem() failed - the menu item does not exist."},
    {57488, "EndDoc() failed - could not end the print job."},
    {57492, "EndPage() failed - could not end the printed page."},
    {57493, "ExcludeClipRect() failed - could not exclude a rectangle from the clipping region."},
    {57494, "FillRgn() failed - could not fill a region."},
    {57496, "findfirst() failed - could not find file %s."},
    {57500, "FindResource() failed - could not find resource."},
    {57504, "FindWindow() failed - could not find the window %s."},
    {57506, "FrameRgn() failed - could not draw the frame of a region."},
    {57508, "FreeResource() failed - could not free resource."},
    {57512, "GetClassInfo() failed - could not get information on the window class %s."},
    {57516, "GetClassLong() failed - could not get a long value of a window class."},
    {57520, "GetClassName() failed - could not get the name of a window class."},
    {57524, "GetClassWord() failed - could not get a word value of a window class."},
    {57528, "GetDC() failed - could not get device context."},
    {57530, "GetDIBits() failed - could not get the bits of a bitmap."},
    {57532, "GetDlgItem() failed - could not find the dialog box control."},
    {57536, "GetMenu() failed - the window has no menu."},
    {57540, "GetMenuState() failed - the menu item does not exist."},
    {57544, "GetModule() failed - could not find module %s."},
    {57548, "GetObject() failed - could not get information on an object."},
    {57550, "GetPaletteEntries() failed - could not get the entries of a palette."},
    {57552, "GetParent() failed - the window has no parent."},
    {57553, "GetScrollPos() failed - could not get the position of a scroll bar."},
    {57554, "GetStockObject() faield - could not retreive a stock GDI object."},
    {57556, "GetSubMenu() failed - could not find the pop-up menu."},
    {57558, "GetSysModalWindow() failed - there is no system modal dialog box present."},
    {57560, "GetTaskHandle() failed - could not get the handle of a task."},
    {57564, "GetTextMetrics() failed - could not get the metrics of a font."},
    {57566, "GetWindowPlacement() failed - could not get the placement of a window."},
    {57568, "GetWindowsDirectory() failed - could not get the Windows directory."},
    {57572, "GetWindowText() failed - could not get the text of a window."},
    {57576, "GlobalAlloc() failed - could not allocate memory."},
    {57580, "GlobalAllocPtr() failed - could not allocate memory."},
    {57584, "GlobalFree() failed - could not release memory."},
    {57588, "GlobalFreePtr() failed - could not release memory."},
    {57592, "GlobalLock() failed - could not lock memory."},
    {57596, "GlobalReAlloc() failed - could not reallocate memory."},
    {57600, "GlobalSize() failed - could not get the size of a memory block."},
    {57604, "GlobalUnlock() failed - could not unlock memory."},
    {57606, "IntersectClipRect() failed - display context was not valid."},
    {57608, "KillTimer() failed - could not find the timer to kill it."},
    {57612, "_lclose() failed - could not close file %s."},
    {57616, "_lcreat() failed - could not create file %s."},
    {57620, "LineTo() failed - could not draw a line."},
    {57624, "ListBox_AddString() failed - could not add a string to a list box."},
    {57628, "ListBox_DeleteString() failed - could not delete a string from a list box."},
    {57632, "ListBox_FindString() failed - could not find the string %s in a list box."},
    {57636, "ListBox_GetCount() failed - could not count the items of a list box."},
    {57640, "ListBox_GetItemData() failed - could not get the data of a list box item."},
    {57644, "ListBox_GetSel() failed - could not get the selection state of a list box item."},
    {57648, "ListBox_GetSelCount() failed - could not count the selected items of a list box."},
    {57652, "ListBox_GetSelItems() failed - could not get the selected items of a list box."},
    {57656, "ListBox_GetText() failed - could not get a string from a list box."},
    {57660, "ListBox_GetTextLen() failed - could not get the length of a string in a list box."},
    {57664, "ListBox_InsertString() failed - could not insert a string into a list box."},
    {57668, "ListBox_SetItemData() failed - could not set the data of a list box item."},
    {57672, "ListBox_SetTopIndex() failed - could not scroll a list box."},
    {57676, "ListBox_SetSel() failed - could not select an item of a list box."},
    {57680, "ListBox_SetTabStops() failed - could not set the tab stops of a list box."},
    {57684, "_llseek() failed - could not move in file %s."},
    {57688, "LoadAccelerators() failed - could not load accelerator table."},
    {57692, "LoadBitmap() failed. - could not load bitmap."},
    {57696, "LoadCursor() failed - could not load cursor."},
    {57700, "LoadIcon() failed - could not load icon."},
    {57704, "LoadLibrary() failed - could not load library %s."},
    {57708, "LoadResource() failed - could not load resource."},
    {57712, "LoadString() failed - resource string does not exist."},
    {57716, "LocalAlloc() failed - could not allocate local memory."},
    {57720, "LocalFree() failed - could not release local memory."},
    {57724, "LocalLock() failed - could not lock local memory."},
    {57728, "LocalUnlock() failed - could not unlock local memory."},
    {57732, "LockResource() failed - could not lock resource."},
    {57736, "_lopen() failed - could not open file %s."},
    {57738, "LPtoDP() failed - could not convert logical points to device points."},
    {57740, "_lread() failed - could not read from file %s."},
    {57744, "lstrcat() failed - could not append string."},
    {57748, "lstrcpy() failed - could not copy string."},
    {57752, "lstrcpyn() failed - could not copy specific bytes of string."},
    {57756, "_lwrite() failed - could not write to file %s."},
    {57760, "MakeProcInstance() failed."},
    {57764, "MessageBox() failed - not enough memory."},
    {57766, "MoveToEx() failed - could not move the current position."},
    {57768, "MoveWindow() failed - could not move window."},
    {57772, "opendir() failed - could not open directory %s."},
    {57778, "PaintRgn() failed - could not paint a region."},
    {57780, "PatBlt() failed."},
    {57784, "Polygon() failed - could not draw a polygon."},
    {57788, "PostMessage() failed - the message queue is full."},
    {57792, "Rectangle() failed - could not draw a rectangle."},
    {57796, "RegisterClass() failed."},
    {57800, "RegisterWindowMessage() failed - could not register the window message %s."},
    {57804, "ReleaseDC() failed - could not release device context."},
    {57808, "remove() failed - could not remove file %s."},
    {57812, "rename() failed - could not rename file %s to %s."},
    {57814, "SelectClipRgn() failed - could not set a clipping region into a device context."},
    {57816, "SelectObject() failed - could not select object."},
    {57818, "SelectPalette() failed - could not select a palette into a device context."},
    {57820, "SetAbortProc() failed - could not set the abort procedure of a print job."},
    {57824, "SetBkColor() failed - could not set the background colour."},
    {57828, "SetBkMode() failed - could not set the background mode."},
    {57832, "SetClassLong() failed - could not set a long value of a window class."},
    {57836, "SetClassWord() failed - could not set a word value of a window class."},
    {57840, "SetFocus() failed - could not give the focus to a window."},
    {57844, "setftime() failed - could not set the time of file %s."},
    {57848, "SetMenuItemBitmap() failed - could not set the bitmaps of a menu item."},
    {57850, "SetSystemPaletteUse() failed - could not set the number of system palette entries for this display context."},
    {57852, "SetTimer() failed - could not get a timer."},
    {57856, "SetWindowLong() failed - could not set a long value of a window."},
    {57860, "SetWindowPos() failed - could not set the position of a window."},
    {57862, "SetWindowWord() failed - could not set a word value of a window."},
    {57868, "StartPage() failed - could not start a printed page."},
    {57872, "_stat() failed - could not get information on file %s."},
    {57876, "strchr() failed - could not find the character in string %s."},
    {57880, "strcpy() failed - could not copy string."},
    {57882, "StretchBlt() failed - could not blit image."},
    {57884, "strrchr() failed - could not find the character in string %s."},
    {57886, "SubtractRect() failed - the rectangle left after subtracting is empty."},
    {57888, "TaskFindHandle() failed - could not find the task."},
    {57892, "TaskFirst() failed - could not find the first task."},
    {57896, "TaskNext() failed - could not find the next task."},
    {57900, "TextOut() failed - could not display text."},
    {57902, "TimerCount() failed - could not get the time of the system."},
    {57904, "unlink() failed - could not delete file %s."},
    {57908, "UnlockResource() failed - could not unlock resource."},
    {57912, "UnrealizeObject() failed."},
    {57916, "UnregisterClass() failed - could not unregister the window class."},
    {57920, "WinExec() failed - could not run program %s."},
    {57924, "WinHelp() failed - error reading HLP help file.  Check for low memory and file existance."},
    {57928, "WritePrivateProfileString() failed."},
    {57932, "WriteProfileString() failed - could not write to WIN.INI."},
};

// Selects Vantrel's module for each test. There is no TearDown, so the module stays selected
// afterwards, which is also the state the RcFeatures fixture restores.
class VantrelResources : public ::testing::Test {
protected:
    void SetUp() override { vt::kernel::SetResourceModule(&vt_resources_vt_res_vantrel); }
    // Set while the fixture object is constructed, which happens before SetUp runs, so the handle
    // is taken before this fixture selects its module.
    HINSTANCE hInst = vt::kernel::ModuleInstance();
};

// Loads each string and compares both the returned length and the bytes. Placeholders such as %s
// and %d are part of the stored text and stay as they are, since LoadString does no formatting.
TEST_F(VantrelResources, EveryStringHasItsExactText) {
    for (const StringCase& c : kStrings) {
        char buf[256];
        INT n = LoadString(hInst, c.id, buf, sizeof buf);
        // The returned count leaves out the terminator, as strlen does: id 88, "Invalid password",
        // must give 16.
        EXPECT_EQ(n, static_cast<INT>(std::strlen(c.text))) << "string " << c.id;
        EXPECT_STREQ(buf, c.text) << "string " << c.id;
    }
}

TEST_F(VantrelResources, TableHoldsTheCountsOfTheMessageTable) {
    size_t failures = 0;
    // Counts the entries for failed calls, both ends included. The heading at 57344 lies below the
    // range and is left out, so 57346 is the first one counted.
    for (const StringCase& c : kStrings) failures += (c.id >= 57346 && c.id <= 57932) ? 1 : 0;
    EXPECT_EQ(failures, 184u);
    std::set<UINT> ids;
    // insert() reports false in second when the id is already in the set, so a repeated id is
    // named in the failure message.
    for (const StringCase& c : kStrings) EXPECT_TRUE(ids.insert(c.id).second) << "duplicate " << c.id;
}

TEST_F(VantrelResources, NoStringOutsideTheTable) {
    // The caption strings of the information, question and warning classes
    // are absent on purpose: those reports fall back.
    std::set<UINT> known;
    for (const StringCase& c : kStrings) known.insert(c.id);
    // Checks the expected table itself: these ids must not be entered in it, or the loop below
    // would skip them instead of proving them absent.
    for (UINT id : {144u, 320u, 352u}) EXPECT_EQ(known.count(id), 0u);
    // Walks the whole 16-bit id range. The counter is a plain unsigned because a 16-bit one would
    // wrap from 0xFFFF to 0 and the loop would never end.
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        if (known.count(static_cast<UINT>(id))) continue;
        // The buffer starts as "x", so finding it empty afterwards proves that LoadString wrote a
        // terminator even though it found no string.
        char buf[8] = "x";
        // A fatal check, so the test stops at the first unexpected string instead of reporting up
        // to 65536 ids.
        ASSERT_EQ(LoadString(hInst, static_cast<UINT>(id), buf, sizeof buf), 0) << "unexpected string " << id;
        EXPECT_STREQ(buf, "");
    }
}

TEST_F(VantrelResources, AboutTextHasFiveLines) {
    char buf[256];
    ASSERT_GT(LoadString(hInst, 178, buf, sizeof buf), 0);
    std::string s = buf;
    std::vector<std::string> lines;
    // Splits the text at its newlines and keeps empty pieces. The last piece is pushed before the
    // break, so the four newlines of this text give five lines, the third of them empty between
    // the two adjacent newlines. With nl at npos, substr takes the rest of the string.
    for (size_t at = 0;;) {
        size_t nl = s.find('\n', at);
        lines.push_back(s.substr(at, nl == std::string::npos ? nl : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    ASSERT_EQ(lines.size(), 5u);
    // The leading spaces centre the text by eye, so their exact number, 15 here and 25 on the next
    // line, is part of the expected value.
    EXPECT_EQ(lines[0], std::string(15, ' ') + "Vantrel Screen Saver");
    EXPECT_EQ(lines[1], std::string(25, ' ') + "Version %s");
    EXPECT_EQ(lines[2], "");
    EXPECT_NE(lines[3].find("Korvella"), std::string::npos);
    EXPECT_EQ(lines[4].substr(0, 1), " ");  // the second line of the notice is indented
}

TEST_F(VantrelResources, LoadStringStopsAtTheBuffer) {
    char buf[8];
    // Fills the buffer with a known byte so that a write beyond the size passed in can be seen.
    std::memset(buf, 'x', sizeof buf);
    // The size counts the terminator: 6 leaves room for five characters, with the zero in buf[5].
    // The return value is the number of characters copied, not the full length of the string.
    EXPECT_EQ(LoadString(hInst, 57712, buf, 6), 5);
    EXPECT_STREQ(buf, "LoadS");
    EXPECT_EQ(buf[6], 'x');  // nothing written past the buffer
    // Room for the terminator alone: the result is an empty string and a count of 0, the same
    // count a missing string gives.
    EXPECT_EQ(LoadString(hInst, 57712, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    // With no room at all, or no buffer, the call must return 0 and not write.
    EXPECT_EQ(LoadString(hInst, 57712, buf, 0), 0);
    EXPECT_EQ(LoadString(hInst, 57712, nullptr, 10), 0);
    EXPECT_EQ(LoadString(0x1234, 57712, buf, sizeof buf), 0);  // a bad instance
}

// ---- dialogs ----

struct Item {
    // The fields follow the order in which the tests list them in braces, so moving one would
    // shift the expected values. An id of -1 marks a control the program does not address, such as
    // a plain label. It is stored as the word 0xFFFF and read back with its sign.
    int x, y, cx, cy, id;
    uint32_t style;
    int cls;  // predefined class byte
    std::string text;
};

// A decoded dialog header with its controls in stored order. The face name and point size keep
// their empty and zero defaults when the style lacks DS_SETFONT, because the template then has no
// such fields.
struct Template {
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, cls, caption, face;
    int pointSize = 0;
    std::vector<Item> items;
};

// A forward-only cursor over little-endian resource bytes. Reading past the end yields zeros and
// sets a flag that stays set, so a caller can decode a whole structure without checking each field
// and ask Done() once at the end. It does not own the bytes, which must outlive it.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    // The other readers are built on this one, so the bounds check here covers them too. On a
    // failed read the position does not move.
    uint32_t Byte() { return at_ < n_ ? p_[at_++] : (fail_ = true, 0); }
    // The low byte is taken in a statement of its own because C++ does not fix the order in which
    // the two operands of | are evaluated. The bytes 0x2C 0x01 give 0x012C, which is 300.
    uint32_t Word() { uint32_t lo = Byte(); return lo | (Byte() << 8); }
    uint32_t Dword() { uint32_t lo = Word(); return lo | (Word() << 16); }
    // Passing through int16_t brings back the sign: the word 0xFFFF becomes -1 instead of 65535.
    int SWord() { return static_cast<int16_t>(Word()); }
    // Reads up to the zero byte and consumes it. Text that runs off the end also stops, because
    // Byte() then returns 0, and the failure flag tells the two cases apart. An empty string is a
    // single zero byte.
    std::string Str() {
        std::string s;
        while (uint32_t c = Byte()) s += static_cast<char>(c);
        return s;
    }
    // Both conditions are needed: a position short of the end means bytes left over, while a read
    // beyond the end leaves the position at the end and shows only in the flag.
    bool Done() const { return at_ == n_ && !fail_; }

private:
    const uint8_t* p_;
    size_t n_, at_ = 0;
    bool fail_ = false;
};

// Decodes a 16-bit dialog template. The fields have no offsets of their own, since strings vary in
// length, so each read depends on the ones before it and the order must follow the format exactly.
// The checks are non-fatal because ASSERT macros can only be used in functions returning void.
Template ParseTemplate(const vt::kernel::ResourceEntry& e) {
    Reader r(e.data, e.size);
    Template t;
    t.style = r.Dword();
    // The number of controls sits between the style and the position. It is one byte, so even a
    // damaged template makes the loop below run at most 255 times.
    uint32_t n = r.Byte();
    t.x = r.SWord(); t.y = r.SWord(); t.cx = r.SWord(); t.cy = r.SWord();
    t.menu = r.Str(); t.cls = r.Str(); t.caption = r.Str();
    // The font fields exist only when this style bit is set. Reading them without it would take
    // the first control's bytes as a font and shift all that follows.
    if (t.style & DS_SETFONT) { t.pointSize = r.SWord(); t.face = r.Str(); }
    for (uint32_t i = 0; i < n; ++i) {
        Item it;
        it.x = r.SWord(); it.y = r.SWord(); it.cx = r.SWord(); it.cy = r.SWord();
        it.id = r.SWord();
        it.style = r.Dword();
        it.cls = static_cast<int>(r.Byte());
        // A byte with the high bit set stands for a predefined class. Anything else would be the
        // start of a class name, which this parser does not read, so the fields after it would be
        // out of step.
        EXPECT_TRUE(it.cls & 0x80) << "predefined class expected";
        it.text = r.Str();
        // The count of creation data bytes that follow the control. It has to be zero, because the
        // parser does not skip such data and would take it for the next control.
        EXPECT_EQ(r.Byte(), 0u) << "no extra bytes";
        t.items.push_back(it);
    }
    // Catches a template whose length disagrees with its own count byte and strings, even where
    // the fields read so far look right.
    EXPECT_TRUE(r.Done()) << "template has trailing or missing bytes";
    return t;
}

// The class bytes the dialog format uses in place of names. 0x83, the list box, is left out
// because the three dialogs have none.
constexpr int kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kScroll = 0x84;
// Both styles are part of each control expected in the three dialogs, so the lists below add only
// what differs.
constexpr uint32_t CV = WS_CHILD | WS_VISIBLE;

// Compares in stored order, which is also the order in which the Tab key moves through a dialog,
// so two swapped controls fail even if both are otherwise right. Messages give the index from 0,
// since several controls can share the id -1.
void ExpectItems(const Template& t, const std::vector<Item>& want) {
    // Fatal, so the loop does not index past a shorter list. It leaves only this function, not the
    // test that called it.
    ASSERT_EQ(t.items.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Item& a = t.items[i];
        const Item& w = want[i];
        EXPECT_EQ(a.id, w.id) << "item " << i;
        EXPECT_EQ(a.cls, w.cls) << "item " << i;
        EXPECT_EQ(a.style, w.style) << "item " << i << " id " << w.id;
        EXPECT_EQ(a.x, w.x) << "item " << i;
        EXPECT_EQ(a.y, w.y) << "item " << i;
        EXPECT_EQ(a.cx, w.cx) << "item " << i;
        EXPECT_EQ(a.cy, w.cy) << "item " << i;
        EXPECT_EQ(a.text, w.text) << "item " << i;
    }
}

// Fetches a dialog template by its number. If it is missing, the failure is recorded and an empty
// entry is returned. ParseTemplate then reads no bytes and reports further failures instead of
// following a null pointer.
const vt::kernel::ResourceEntry& Dialog(int id) {
    const vt::kernel::ResourceEntry* e = vt::kernel::LookupResource(RT_DIALOG, MAKEINTRESOURCE(id));
    EXPECT_NE(e, nullptr) << "dialog " << id;
    // Static because the function returns a reference, which a local object would not outlive.
    static const vt::kernel::ResourceEntry none{};
    return e ? *e : none;
}

TEST_F(VantrelResources, PasswordPromptTemplate) {
    Template t = ParseTemplate(Dialog(200));
    // Compared for equality, not bit by bit, so an extra style fails as well. This is the only one
    // of the three dialogs with DS_SYSMODAL.
    EXPECT_EQ(t.style, static_cast<uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SYSMODAL | DS_SETFONT));
    EXPECT_EQ(t.caption, "Screen Saver Password");
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.cls, "");
    // Comparing position and size as one vector prints all four numbers when any differs. They are
    // in dialog units, not pixels.
    EXPECT_EQ(std::vector<int>({t.x, t.y, t.cx, t.cy}), std::vector<int>({144, 110, 162, 93}));
    const uint32_t ed = CV | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL;
    // Control 207 starts empty and is 162 wide, the full width of the dialog, with its text
    // centred. Ids 1 and 2 are the standard IDOK and IDCANCEL.
    ExpectItems(t, {
        {4, 5, 156, 28, -1, CV | SS_LEFT | WS_GROUP, kStatic,
         "This screen saver is password protected.  You must type in the screen saver password to turn off the screen saver."},
        {19, 40, 40, 12, -1, CV | SS_LEFT | WS_GROUP, kStatic, "Password:"},
        {59, 38, 80, 12, 203, ed, kEdit, ""},
        {0, 58, 162, 12, 207, CV | SS_CENTER | WS_GROUP, kStatic, ""},
        {34, 72, 40, 14, 1, CV | BS_DEFPUSHBUTTON | WS_TABSTOP, kButton, "&Ok"},
        {88, 72, 40, 14, 2, CV | BS_PUSHBUTTON | WS_TABSTOP, kButton, "&Cancel"},
    });
}

// The old password's label and edit field are disabled in the template itself. That label has the
// id 202, while the other two labels have -1, so a program can reach it along with field 203.
TEST_F(VantrelResources, ChangePasswordTemplate) {
    Template t = ParseTemplate(Dialog(201));
    EXPECT_EQ(t.style, static_cast<uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(t.caption, "Change Password");
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(std::vector<int>({t.x, t.y, t.cx, t.cy}), std::vector<int>({14, 27, 174, 78}));
    const uint32_t ed = CV | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL;
    const uint32_t lt = CV | SS_LEFT | WS_GROUP;
    // The first button reads "&OK" here but "&Ok" in the password prompt. The comparison is
    // case-sensitive, so each spelling has to stay as it is.
    ExpectItems(t, {
        {4, 5, 80, 12, 202, lt | WS_DISABLED, kStatic, "Ol&d Password:"},
        {84, 3, 80, 12, 203, ed | WS_DISABLED, kEdit, ""},
        {4, 23, 80, 11, -1, lt, kStatic, "&New Password:"},
        {84, 21, 80, 12, 204, ed, kEdit, ""},
        {4, 41, 80, 11, -1, lt, kStatic, "&Retype New Password:"},
        {84, 39, 80, 12, 205, ed, kEdit, ""},
        {7, 59, 40, 14, 1, CV | BS_DEFPUSHBUTTON | WS_TABSTOP, kButton, "&OK"},
        {66, 59, 40, 14, 2, CV | BS_PUSHBUTTON | WS_TABSTOP, kButton, "&Cancel"},
        {122, 59, 40, 14, 206, CV | BS_PUSHBUTTON | WS_TABSTOP, kButton, "&Help"},
    });
}

TEST_F(VantrelResources, SetupTemplate) {
    Template t = ParseTemplate(Dialog(8192));
    // Unlike the two password dialogs, this one has WS_VISIBLE in its template.
    EXPECT_EQ(t.style, static_cast<uint32_t>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(t.caption, "Korvella Vantrel\256 Screen-Saver Setup");
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(std::vector<int>({t.x, t.y, t.cx, t.cy}), std::vector<int>({106, 118, 285, 133}));
    // These group boxes carry WS_TABSTOP, which the one in the resource compiler's own test does
    // not.
    const uint32_t gb = CV | BS_GROUPBOX | WS_TABSTOP, lt = CV | SS_LEFT | WS_GROUP;
    // The scroll bars have no tab stop. Each is paired with a bordered, centred static control
    // that shows its value.
    const uint32_t sb = CV | SBS_HORZ, val = CV | SS_CENTER | WS_BORDER | WS_GROUP;
    const uint32_t pb = CV | BS_PUSHBUTTON | WS_TABSTOP, cb = CV | BS_AUTOCHECKBOX | WS_TABSTOP;
    // The ids and positions follow a pattern. A scroll bar's value field has the bar's id plus 16,
    // as in 8448 and 8464. The snowflake controls repeat the bear controls with 256 added to the
    // id and 115 to x: bar 8448 at x 50 becomes 8704 at x 165. OK is a plain push button, not the
    // default one as in the password dialogs.
    ExpectItems(t, {
        {5, 5, 104, 62, -1, gb, kButton, " Polar Bears "},
        {15, 20, 34, 8, -1, lt, kStatic, "Number"},
        {50, 19, 35, 10, 8448, sb, kScroll, ""},
        {90, 19, 15, 10, 8464, val, kStatic, "2"},
        {15, 36, 34, 8, -1, lt, kStatic, "Speed"},
        {50, 35, 35, 10, 8480, sb, kScroll, ""},
        {90, 35, 15, 10, 8496, val, kStatic, "2"},
        {15, 52, 34, 8, -1, lt, kStatic, "Animation"},
        {50, 51, 35, 10, 8512, sb, kScroll, ""},
        {90, 51, 15, 10, 8528, val, kStatic, "2"},
        {120, 5, 104, 62, -1, gb, kButton, " Snowflakes "},
        {130, 20, 34, 8, -1, lt, kStatic, "Number"},
        {165, 19, 35, 10, 8704, sb, kScroll, ""},
        {205, 19, 15, 10, 8720, val, kStatic, "2"},
        {130, 36, 34, 8, -1, lt, kStatic, "Speed"},
        {165, 35, 35, 10, 8736, sb, kScroll, ""},
        {205, 35, 15, 10, 8752, val, kStatic, "2"},
        {130, 52, 34, 8, -1, lt, kStatic, "Animation"},
        {165, 51, 35, 10, 8768, sb, kScroll, ""},
        {205, 51, 15, 10, 8784, val, kStatic, "2"},
        {5, 75, 104, 51, -1, gb, kButton, " Password Options "},
        {15, 90, 75, 10, 9216, cb, kButton, "&Password Protected"},
        {30, 105, 60, 14, 9232, pb, kButton, "Set Pass&word..."},
        {120, 75, 104, 28, -1, gb, kButton, " Mountains "},
        {130, 90, 75, 10, 8960, cb, kButton, "&Scrolling"},
        {120, 112, 160, 14, 9472, pb, kButton, "&Reset All to Defaults"},
        {235, 10, 45, 14, 1, pb, kButton, "OK"},
        {235, 30, 45, 14, 2, pb, kButton, "Cancel"},
        {235, 60, 45, 14, 9488, pb, kButton, "&Help..."},
        {235, 80, 45, 14, 9504, pb, kButton, "&About..."},
    });
}

// ---- bitmaps, icon, help files ----

struct BitmapCase {
    const char* name;
    // The last field is the number of colour table entries, each 4 bytes in the resource.
    int width, height, bits, colours;
};

// Takes each bitmap through the full handle sequence and works out its size from the header. A
// packed DIB is the 40-byte header, the colour table and the pixel rows directly after one
// another, without the file header of a .bmp file.
TEST_F(VantrelResources, BitmapsArePackedDibsOfTheirLayouts) {
    const BitmapCase cases[] = {
        {"BEAR_BITMAP", 240, 300, 8, 256},
        {"snow_bitmap", 36, 90, 1, 2},  // names match without regard to case
        {"MOUNTAIN_BITMAP", 200, 122, 8, 256},
        {"LOGO_BITMAP", 440, 73, 4, 16},
    };
    for (const BitmapCase& c : cases) {
        HRSRC hr = FindResource(hInst, c.name, RT_BITMAP);
        ASSERT_NE(hr, 0) << c.name;
        HGLOBAL h = LoadResource(hInst, hr);
        ASSERT_NE(h, 0) << c.name;
        auto* bih = static_cast<const BITMAPINFOHEADER*>(LockResource(h));
        // Fatal, since the header is read through this pointer in the lines that follow.
        ASSERT_NE(bih, nullptr);
        EXPECT_EQ(bih->biSize, 40u);
        EXPECT_EQ(bih->biWidth, c.width) << c.name;
        EXPECT_EQ(bih->biHeight, c.height) << c.name;
        EXPECT_EQ(bih->biBitCount, c.bits) << c.name;
        // A biClrUsed of 0 means the full table for the depth: 256 entries at 8 bits, 16 at 4, 2
        // at 1.
        DWORD colours = bih->biClrUsed ? bih->biClrUsed : (1u << c.bits);
        EXPECT_EQ(colours, static_cast<DWORD>(c.colours)) << c.name;
        // Rows are padded to whole 32-bit units. The snow bitmap has 36 pixels of 1 bit: (36 + 31)
        // / 32 is 2, so a row takes 8 bytes, not 5.
        size_t stride = ((static_cast<size_t>(c.width) * c.bits + 31) / 32) * 4;
        // The size must match exactly, with no bytes left over. For the snow bitmap this is 40 + 4
        // * 2 + 8 * 90 = 768.
        EXPECT_EQ(SizeofResource(hInst, hr), 40 + 4 * colours + stride * c.height) << c.name;
        // The lock has to be given back first, because FreeResource refuses a block that is still
        // locked. FALSE is its success value.
        UnlockResource(h);
        EXPECT_EQ(FreeResource(h), FALSE);
    }
}

// Reads the icon's directory, follows each entry to its image and looks for at least one that is
// 32 by 32 in 16 colours. Further images in other formats are allowed, but their sizes and heights
// must be consistent too.
TEST_F(VantrelResources, IconIsA32By32SixteenColourImage) {
    const vt::kernel::ResourceEntry* group = vt::kernel::LookupResource(RT_GROUP_ICON, MAKEINTRESOURCE(100));
    ASSERT_NE(group, nullptr);
    Reader r(group->data, group->size);
    // The directory header is three words: a reserved zero, the type, which is 1 for icons, and
    // the number of images.
    EXPECT_EQ(r.Word(), 0u);
    EXPECT_EQ(r.Word(), 1u);
    uint32_t count = r.Word();
    ASSERT_GE(count, 1u);
    bool found = false;
    for (uint32_t i = 0; i < count; ++i) {
        // A directory entry is 14 bytes, read here in stored order. The two bare reads skip the
        // reserved byte and the colour planes.
        uint32_t w = r.Byte(), h = r.Byte(), colours = r.Byte();
        r.Byte();
        r.Word();
        // Declarators in one statement are initialised from left to right, so these reads stay in
        // stored order. In a resource the last field is the id of an RT_ICON entry, not a file
        // offset as in an .ico file.
        uint32_t bits = r.Word(), bytes = r.Dword(), id = r.Word();
        const vt::kernel::ResourceEntry* img = vt::kernel::LookupResource(RT_ICON, MAKEINTRESOURCE(id));
        ASSERT_NE(img, nullptr);
        // The size is held twice, in the directory and in the image entry, and the two must agree.
        EXPECT_EQ(img->size, bytes);
        auto* bih = reinterpret_cast<const BITMAPINFOHEADER*>(img->data);
        // The header counts both parts stacked on each other, so a 32 by 32 icon has a height of
        // 64.
        EXPECT_EQ(bih->biHeight, 2 * bih->biWidth);  // XOR image and AND mask
        // The directory may state the depth as a colour count or as bits per pixel, so either is
        // accepted, but the image's own header must say 4 bits.
        if (w == 32 && h == 32 && (colours == 16 || bits == 4) && bih->biBitCount == 4) found = true;
    }
    // The header and entries must fill the group exactly: 6 + 14 * count bytes, so 20 for a single
    // image.
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(found);
}

// The first two names differ only in case and must both be found. Searching for the topic marker
// shows that the stored bytes are still readable text.
TEST_F(VantrelResources, HelpFilesAreStoredAsTheyAre) {
    for (const char* name : {"VANTREL.HLP", "Vantrel.Hlp", "CONTROL.HLP"}) {
        const vt::kernel::ResourceEntry* e = vt::kernel::LookupResource("HELPFILE", name);
        ASSERT_NE(e, nullptr) << name;
        std::string text(reinterpret_cast<const char*>(e->data), e->size);
        EXPECT_NE(text.find("@topic"), std::string::npos) << name;
    }
}

// Goes through the ways a lookup can miss, one condition at a time. FindResource answers 0 and
// LookupResource a null pointer.
TEST_F(VantrelResources, MissingNamesAreNotFound) {
    EXPECT_EQ(FindResource(hInst, "NO_SUCH_BITMAP", RT_BITMAP), 0);
    EXPECT_EQ(FindResource(hInst, "BEAR_BITMAP", RT_DIALOG), 0);  // right name, wrong type
    // 200 and 201 are dialogs, but 202 is only a control inside dialog 201.
    EXPECT_EQ(FindResource(hInst, MAKEINTRESOURCE(202), RT_DIALOG), 0);
    // The name and type are right here, so the result of 0 comes from the instance handle.
    EXPECT_EQ(FindResource(0x4321, "BEAR_BITMAP", RT_BITMAP), 0);
    EXPECT_EQ(FindResource(hInst, nullptr, RT_BITMAP), 0);
    EXPECT_EQ(vt::kernel::LookupResource("HELPFILE", "MISSING.HLP"), nullptr);
    EXPECT_NE(FindResource(hInst, "#8192", RT_DIALOG), 0);  // the "#id" form of an integer name
}

// Checks the module definition twice: as fields of the compiled table, and as the readable text
// that ModuleInfoText builds for the selected module.
TEST_F(VantrelResources, ModuleDefinition) {
    const vt::kernel::ResourceModule& m = vt_resources_vt_res_vantrel;
    EXPECT_STREQ(m.moduleName, "Vantrel");
    EXPECT_STREQ(m.description, "SCRNSAVE : Vantrel");
    EXPECT_EQ(m.heapSize, 1024);
    EXPECT_EQ(m.stackSize, 8192);
    // Fatal, because the loop below indexes four exports.
    ASSERT_EQ(m.exportCount, 4u);
    const std::pair<const char*, int> want[] = {
        {"GETPASSWORD_OLDDLGPROC", 1}, {"SAVER_PROC", 2}, {"SETPASSWORD_OLDDLGPROC", 3}, {"CONFIG_OLDDLGPROC", 4}};
    // Ordinals are checked together with the position in the table, so the exports must be stored
    // in ordinal order.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(m.exports[i].name, want[i].first);
        EXPECT_EQ(m.exports[i].ordinal, want[i].second);
    }
    std::string info = vt::kernel::ModuleInfoText();
    // Only fragments are searched for, so the text around them may change. An export line must
    // still have its ordinal, two spaces and the name in a row.
    for (const char* part : {"Vantrel", "SCRNSAVE : Vantrel", "1024", "8192", "@1  GETPASSWORD_OLDDLGPROC",
                             "@2  SAVER_PROC", "@3  SETPASSWORD_OLDDLGPROC", "@4  CONFIG_OLDDLGPROC"})
        EXPECT_NE(info.find(part), std::string::npos) << part;
}

// Follows one handle through load, lock, refused free, unlock and free, then tries values that are
// not resource handles. FreeResource returns FALSE on success, so the EXPECT_NE checks are the
// refusals.
TEST_F(VantrelResources, ResourceHandlesFollowTheirRules) {
    HRSRC hr = FindResource(hInst, "LOGO_BITMAP", RT_BITMAP);
    ASSERT_NE(hr, 0);
    // Counted before loading, so that the later comparison shows the block was released once and
    // that the refused calls left nothing behind.
    size_t before = vt::kernel::LiveGlobalBlocks();
    HGLOBAL h = LoadResource(hInst, hr);
    ASSERT_NE(h, 0);
    ASSERT_NE(LockResource(h), nullptr);
    EXPECT_NE(FreeResource(h), FALSE);  // still locked
    UnlockResource(h);
    EXPECT_EQ(FreeResource(h), FALSE);
    EXPECT_NE(FreeResource(h), FALSE);  // already freed
    EXPECT_EQ(vt::kernel::LiveGlobalBlocks(), before);
    // Neither value came from FindResource: 0 is its result for a miss and 9999 is a made-up
    // handle. Both must give 0.
    EXPECT_EQ(LoadResource(hInst, 0), 0);
    EXPECT_EQ(LoadResource(hInst, 9999), 0);
    EXPECT_EQ(LockResource(0), nullptr);
    // An ordinary global block has a valid handle but was not made by LoadResource, so the
    // resource calls must turn it down and leave it allocated.
    HGLOBAL plain = GlobalAlloc(GHND, 16);
    EXPECT_EQ(LockResource(plain), nullptr);  // not a resource
    EXPECT_NE(FreeResource(plain), FALSE);
    // GlobalFree returns 0 on success, which shows that the refused FreeResource above did not
    // release the block.
    EXPECT_EQ(GlobalFree(plain), 0);
}

}  // namespace
