/*
 * Gives each test a 640 by 480 screen, a fake host and a parent window whose procedure records the
 * WM_COMMAND and scroll messages it receives. The input helpers send messages straight to a
 * control and then pump the queue, so posted messages and paints are done before a test reads
 * notes or pixels. The records and the idle hook outlive a single test, so SetUp empties the
 * records and TearDown drops the hook.
 */
#include "tests/user/ctl_fixture.h"

#include "platform/gdi/region.h"

namespace vt::user::test {

std::vector<Note>& Recorded() {
    static std::vector<Note> notes;
    return notes;
}

std::function<void(HWND)>& IdleHook() {
    static std::function<void(HWND)> hook;
    return hook;
}

namespace {

// A free function, which reaches the running test only through Recorded and IdleHook. Messages it
// notes still go on to DefWindowProc.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND || msg == WM_HSCROLL || msg == WM_VSCROLL)
        Recorded().push_back(Note{msg, wParam, lParam});
    if (msg == WM_ENTERIDLE && IdleHook()) IdleHook()(HWND(LOWORD(lParam)));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

constexpr char kParentClass[] = "CtlTestParent";

}  // namespace

void ControlTest::SetUp() {
    Recorded().clear();
    // The screen, the host and the trace are in place before Init starts USER; TearDown shuts USER
    // down before it takes them away.
    ASSERT_TRUE(gdi::InitScreen(640, 480, 32));
    host::SetCurrent(&host_);
    trace::CaptureToMemory(true);
    Init();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kParentClass;
    RegisterClass(&wc);
    parent_ = CreateWindowEx(0, kParentClass, "Controls", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0,
                             nullptr);
    ASSERT_NE(parent_, 0);
    Pump();
}

void ControlTest::TearDown() {
    // First, because the hook may refer to locals of a test body that has already returned.
    IdleHook() = nullptr;
    // GoogleTest calls TearDown even after a failed ASSERT in SetUp, so the window may not exist.
    if (parent_) DestroyWindow(parent_);
    UnregisterClass(kParentClass, 0);
    Shutdown();
    trace::CaptureToMemory(false);
    host::SetCurrent(nullptr);
    gdi::ShutdownScreen();
}

HWND ControlTest::Make(LPCSTR cls, LPCSTR text, DWORD style, int x, int y, int cx, int cy, WORD id) {
    HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, INT(x), INT(y), INT(cx), INT(cy), parent_,
                          HMENU(id), 0, nullptr);
    EXPECT_NE(h, 0) << cls;
    // Must come before Pump, so that the control's first paint there already uses the dialog font.
    if (h) SendMessage(h, WM_SETFONT, gdi::DialogFont(), 0);
    Pump();
    return h;
}

void ControlTest::Pump() {
    MSG msg;
    // The bound ends the loop even if handling a message keeps producing another.
    for (int guard = 0; guard < 10000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    UpdateWindow(parent_);
}

uint32_t ControlTest::Pixel(int x, int y) {
    uint32_t px = 0;
    POINT pt{INT(x), INT(y)};
    ClientToScreen(parent_, &pt);
    // Right and bottom are exclusive, so this rectangle covers a single pixel.
    gdi::ReadScreenRgb(gdi::IntRect{pt.x, pt.y, pt.x + 1, pt.y + 1}, &px, 1);
    return px;
}

std::vector<uint32_t> ControlTest::Pixels(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    POINT pt{0, 0};
    ClientToScreen(hwnd, &pt);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height. Pixel (x,
    // y) ends up at y * cx + x. The pixels come from the screen, so anything lying over the window
    // is included.
    int cx = rc.right, cy = rc.bottom;
    std::vector<uint32_t> px(size_t(cx) * size_t(cy));
    gdi::ReadScreenRgb(gdi::IntRect{pt.x, pt.y, pt.x + cx, pt.y + cy}, px.data(), cx);
    return px;
}

std::vector<Note> ControlTest::Notes(UINT msg) const {
    std::vector<Note> out;
    for (const Note& n : Recorded())
        if (n.msg == msg) out.push_back(n);
    return out;
}

std::vector<WORD> ControlTest::CommandCodes(HWND from) const {
    std::vector<WORD> out;
    for (const Note& n : Recorded())
        if (n.msg == WM_COMMAND && LOWORD(n.lParam) == from) out.push_back(n.Code());
    return out;
}

// Unlike WM_COMMAND, a Win16 scroll message has its code in wParam; both directions are returned
// together in order of arrival.
std::vector<WORD> ControlTest::ScrollCodes() const {
    std::vector<WORD> out;
    for (const Note& n : Recorded())
        if (n.msg == WM_HSCROLL || n.msg == WM_VSCROLL) out.push_back(n.wParam);
    return out;
}

void ControlTest::ClearNotes() { Recorded().clear(); }

void ControlTest::Down(HWND hwnd, int x, int y) {
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Pump();
}
void ControlTest::Move(HWND hwnd, int x, int y) {
    // MK_LBUTTON marks the button as held, so the control takes each move as part of a drag.
    SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    Pump();
}
void ControlTest::Up(HWND hwnd, int x, int y) {
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
}
void ControlTest::Click(HWND hwnd, int x, int y) {
    Down(hwnd, x, y);
    Up(hwnd, x, y);
}

// No WM_CHAR results, since the messages skip TranslateMessage; use Type for text.
void ControlTest::Key(HWND hwnd, WPARAM vk) {
    SendMessage(hwnd, WM_KEYDOWN, vk, 1);
    SendMessage(hwnd, WM_KEYUP, vk, LPARAM(0xC0000001));
    Pump();
}

void ControlTest::Type(HWND hwnd, std::string_view text) {
    // The cast keeps a character above 127 from being sign-extended: 0xE9 arrives as 0xE9.
    for (char c : text) SendMessage(hwnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    Pump();
}

std::string ControlTest::Text(HWND hwnd) {
    char buf[256] = {};
    int n = GetWindowText(hwnd, buf, sizeof buf);
    return std::string(buf, size_t(n > 0 ? n : 0));
}

}  // namespace vt::user::test
