// The help window in the look of Windows 3.1 help: a sizing frame, minimize
// and maximize boxes, the menu bar (File, Edit, Bookmark, Help), the button
// bar (Contents, Search, Back, History) and the white page of the topic
// below, with a vertical scroll bar at its right when the topic is taller
// than the page.
#include "platform/user/controls/helpwindow.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <array>
#include <memory>
#include <vector>

#include "platform/base/trace.h"
#include "platform/user/controls/classes.h"
#include "platform/user/controls/controls.h"
#include "platform/user/controls/ctlcommon.h"
#include "platform/user/controls/helpdialogs.h"

namespace vt::user {
namespace {

constexpr char kClassName[] = "VtHelpWindow";
// The button bar's buttons, in their order on the bar.
constexpr WORD kIdContents = 1, kIdSearch = 2, kIdBack = 3, kIdHistory = 4;
constexpr WORD kIdScrollBar = 5;
constexpr int kScrollBarWidth = 16;  // SM_CXVSCROLL
constexpr int kLineStep = 16;        // what an arrow of the bar or Up and Down scroll
// The menu's commands.  Those this window cannot carry out are grey.
enum : WORD {
    kIdOpen = 0x101, kIdPrintTopic, kIdPrintSetup, kIdExit,
    kIdCopy = 0x201, kIdAnnotate,
    kIdDefine = 0x301,
    kIdHowToUse = 0x401, kIdOnTop, kIdAbout,
};
// The buttons sit at y 3 and are 21 high, so they end above the bar's last row, which PaintBar
// draws black.
constexpr int kBarHeight = 28;
constexpr int kButtonWidth = 72, kButtonGap = 4;
constexpr int kMargin = 10;
constexpr int kBulletIndent = 18;
constexpr COLORREF kLinkGreen = RGB(0, 128, 0);
constexpr COLORREF kErrorRed = RGB(128, 0, 0);

enum FontId { kBody, kBold, kTitle, kFontCount };

// One piece of laid-out text: a word (with its trailing blank) or a bullet.
struct Piece {
    int x = 0, y = 0, w = 0;  // w: of the underline, for links
    std::string text;
    FontId font = kBody;
    bool link = false;
    uint32_t target = 0;
    COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
    int linkId = -1;  // which of the topic's links, in reading order
};

struct HelpState {
    std::string name;  // as the program gave it
    help::HelpFile file;
    int topic = 0;
    std::string error;
    std::vector<int> history;   // Back's stack of topics
    std::vector<int> visits;    // every topic shown, in order (History)
    int scroll = 0;
    std::array<HFONT, kFontCount> fonts{};
    HWND back = 0;
    HWND bar = 0;        // the vertical scroll bar, shown when the topic does not fit
    bool barShown = false;
    std::vector<Piece> pieces;
    int links = 0;       // how many links the topic has
    int focus = -1;      // the link Tab moved to, or -1
    int contentHeight = 0;
};

// There is one help window at most. This handle and g_state belong together: HelpProc handles
// messages itself only for this window and only while the state exists.
HWND g_hwnd = 0;
bool g_creating = false;  // ShowHelp is creating the window
std::unique_ptr<HelpState> g_state;

HFONT MakeFont(int height, int weight) {
    return CreateFont(INT(height), 0, 0, 0, INT(weight), 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

// The white page below the button bar, left of the scroll bar when shown.
RECT PageRect(HWND hwnd, const HelpState& st) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    rc.top = INT(std::min<int>(rc.bottom, kBarHeight));
    if (st.barShown) rc.right = INT(std::max<int>(rc.left, rc.right - kScrollBarWidth + 1));
    return rc;
}

// Lays `text` out word by word from `x` within [left, right), wrapping.
void Flow(HDC hdc, HelpState& st, std::string_view text, FontId font, bool link, uint32_t target,
          COLORREF color, int left, int right, int& x, int& y, int lh) {
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && text[end] != ' ') ++end;
        size_t next = end;
        while (next < text.size() && text[next] == ' ') ++next;
        std::string_view word = text.substr(i, end - i);
        std::string_view withBlanks = text.substr(i, next - i);
        int w = ctl::TextWidth(hdc, word);
        // The width is tested without the trailing blanks, which may hang over the margin. With
        // left 10, right 300, x 280 and a word of 30, 310 is too far and the word starts the next
        // line at 10. A word wider than the whole line stays at `left`, since wrapping would gain
        // nothing.
        if (x + w > right && x > left) {
            x = left;
            y += lh;
        }
        // A run that begins with a blank yields an empty word first. At the start of a line it is
        // dropped, so wrapped lines stay flush; elsewhere it still advances x and keeps the gap
        // between runs.
        if (!(x == left && word.empty())) {
            int advance = ctl::TextWidth(hdc, withBlanks);
            // A link's underline runs on through the blanks between its words.
            int underline = link && next < text.size() ? advance : w;
            st.pieces.push_back(Piece{x, y, underline, std::string(withBlanks), font, link, target, color,
                                      link ? st.links - 1 : -1});
            x += advance;
        }
        i = next;
    }
}

void Layout(HWND hwnd, HDC hdc, HelpState& st) {
    st.pieces.clear();
    st.links = 0;
    RECT page = PageRect(hwnd, st);
    int left = kMargin, right = std::max(left + 40, page.right - kMargin);
    int y = kMargin, x = left;
    auto lineHeight = [&](FontId f) {
        ctl::FontScope scope(hdc, st.fonts[f]);
        return ctl::LineHeight(hdc);
    };
    int lhBody = lineHeight(kBody), lhTitle = lineHeight(kTitle);
    auto flow = [&](std::string_view text, FontId f, bool link, uint32_t target, COLORREF cr, int l,
                    int lh) {
        ctl::FontScope scope(hdc, st.fonts[f]);
        Flow(hdc, st, text, f, link, target, cr, l, right, x, y, lh);
    };
    if (!st.error.empty()) {
        flow(st.error, kBody, false, 0, kErrorRed, left, lhBody);
        y += lhBody + lhBody / 2;
        x = left;
    }
    const help::Topic& topic = st.file.topics[size_t(st.topic)];
    flow(topic.title, kTitle, false, 0, GetSysColor(COLOR_WINDOWTEXT), left, lhTitle);
    y += lhTitle + lhBody / 2;
    for (const help::Block& block : topic.blocks) {
        int indent = left;
        if (block.bullet) {
            indent = left + kBulletIndent;
            st.pieces.push_back(Piece{left + 4, y, 0, "\x95", kBody, false, 0, GetSysColor(COLOR_WINDOWTEXT)});
        }
        x = indent;
        for (const help::Run& run : block.runs) {
            if (run.link) ++st.links;
            flow(run.text, run.bold ? kBold : kBody, run.link, run.target,
                 run.link ? kLinkGreen : GetSysColor(COLOR_WINDOWTEXT), indent, lhBody);
        }
        y += lhBody + (block.bullet ? lhBody / 4 : lhBody / 2);
    }
    st.contentHeight = y;
}

int MaxScroll(HWND hwnd, const HelpState& st) {
    RECT page = PageRect(hwnd, st);
    return std::max(0, st.contentHeight - (page.bottom - page.top));
}

// The scroll bar as the layout needs it: shown, along the page's right edge
// (its black edges over the button bar's line and the frame's), its range
// the pixels the topic can scroll; hidden when the topic fits.
void PlaceScrollBar(HWND hwnd, HelpState& st) {
    if (!st.bar) return;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    if (!st.barShown) {
        ShowWindow(st.bar, SW_HIDE);
        return;
    }
    int top = std::min<int>(rc.bottom, kBarHeight) - 1;
    MoveWindow(st.bar, INT(rc.right - kScrollBarWidth + 1), INT(top), kScrollBarWidth,
               INT(std::max(0, rc.bottom - top + 1)), TRUE);
    SetScrollRange(st.bar, SB_CTL, 0, INT(std::min(MaxScroll(hwnd, st), 32767)), FALSE);
    SetScrollPos(st.bar, SB_CTL, INT(st.scroll), TRUE);
    ShowWindow(st.bar, SW_SHOWNA);
}

// Lays the topic out for the page's width, with the scroll bar when it does
// not fit in the page's height (then again for the narrower page).
void Relayout(HWND hwnd, HelpState& st) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    st.barShown = false;
    Layout(hwnd, hdc, st);
    RECT page = PageRect(hwnd, st);
    if (st.contentHeight > page.bottom - page.top) {
        st.barShown = true;
        Layout(hwnd, hdc, st);
    }
    ReleaseDC(hwnd, hdc);
    st.scroll = std::clamp(st.scroll, 0, MaxScroll(hwnd, st));
    PlaceScrollBar(hwnd, st);
}

void PaintBar(HWND hwnd, HDC hdc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    int bottom = std::min<int>(rc.bottom, kBarHeight);
    ctl::Fill(hdc, rc.left, rc.top, rc.right, bottom - 1, GetSysColor(COLOR_BTNFACE));
    ctl::Fill(hdc, rc.left, bottom - 1, rc.right, bottom, GetSysColor(COLOR_WINDOWFRAME));
}

void Paint(HWND hwnd, HDC hdc, HelpState& st) {
    PaintBar(hwnd, hdc);
    RECT page = PageRect(hwnd, st);
    ctl::Fill(hdc, page, GetSysColor(COLOR_WINDOW));
    IntersectClipRect(hdc, page.left, page.top, page.right, page.bottom);
    SetBkMode(hdc, TRANSPARENT);
    int dy = page.top - st.scroll;
    for (const Piece& p : st.pieces) {
        ctl::FontScope scope(hdc, st.fonts[p.font]);
        SetTextColor(hdc, p.color);
        TextOut(hdc, p.x, p.y + dy, p.text.data(), INT(p.text.size()));
        if (p.link) {
            TEXTMETRIC tm{};
            GetTextMetrics(hdc, &tm);
            int uy = p.y + dy + tm.tmAscent + 1;
            ctl::Fill(hdc, p.x, uy, p.x + p.w, uy + 1, p.color);
            // The link the keyboard chose shows inverted, as WinHelp marks it.
            if (p.linkId == st.focus) {
                RECT rc{INT(p.x), INT(p.y + dy), INT(p.x + std::max(p.w, 1)), INT(p.y + dy + tm.tmHeight)};
                InvertRect(hdc, &rc);
            }
        }
    }
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// History's entries: the titles of the topics seen, the most recent first.
std::vector<std::string> VisitTitles(const HelpState& st) {
    std::vector<std::string> titles;
    for (auto it = st.visits.rbegin(); it != st.visits.rend(); ++it) titles.push_back(st.file.topics[size_t(*it)].title);
    return titles;
}

void Show(HWND hwnd, HelpState& st, int topic, std::string error) {
    if (st.visits.empty() || st.visits.back() != topic) st.visits.push_back(topic);
    if (HistoryWindow()) UpdateHistoryWindow(VisitTitles(st));
    trace::Emit("helptopic", {{"file", st.name}, {"context", static_cast<long long>(st.file.topics[size_t(topic)].context)}});
    st.topic = topic;
    st.error = std::move(error);
    st.scroll = 0;
    st.focus = -1;
    Relayout(hwnd, st);
    if (st.back) EnableWindow(st.back, !st.history.empty());
    Redraw(hwnd);
}

void JumpTo(HWND hwnd, HelpState& st, uint32_t context) {
    // Pushed before the lookup, so Back also leads out of the error page. `context` is a topic's
    // number in the help file, while the stack holds indices.
    st.history.push_back(st.topic);
    int i = st.file.Find(context);
    if (i < 0) {
        char line[96];
        wsprintf(line, "The topic %lu does not exist in this help file.", static_cast<unsigned long>(context));
        Show(hwnd, st, 0, line);
        return;
    }
    Show(hwnd, st, i, "");
}

void Contents(HWND hwnd, HelpState& st) {
    // With an error line showing, the jump still goes ahead, which brings up the contents without
    // it.
    if (st.topic == 0 && st.error.empty()) return;
    st.history.push_back(st.topic);
    Show(hwnd, st, 0, "");
}

void Back(HWND hwnd, HelpState& st) {
    if (st.history.empty()) return;
    int topic = st.history.back();
    // Popped before Show, so that Back is disabled once the last entry is used. Only the topic is
    // remembered: returning to a page that had an error line shows it without the line.
    st.history.pop_back();
    Show(hwnd, st, topic, "");
}

void GoTo(HWND hwnd, HelpState& st, int topic) {
    if (topic == st.topic && st.error.empty()) return;
    st.history.push_back(st.topic);
    Show(hwnd, st, topic, "");
}

// Search: a topic found by its keywords.
void Search(HWND hwnd, HelpState& st) {
    int pick = SearchHelpFile(hwnd, st.file);
    // The help window may have gone while the dialog was up.
    if (pick < 0 || g_hwnd != hwnd || g_state.get() != &st) return;
    GoTo(hwnd, st, pick);
}

// History: its own window, the topics seen, the most recent first; going to
// one there is a step that Back undoes, and the help window is active after.
void History(HWND hwnd, HelpState& st) {
    ShowHistoryWindow(hwnd, VisitTitles(st), [hwnd](int pick) {
        if (g_hwnd != hwnd || !g_state) return;
        HelpState& now = *g_state;
        std::vector<int> topics(now.visits.rbegin(), now.visits.rend());
        if (pick < 0 || size_t(pick) >= topics.size()) return;
        GoTo(hwnd, now, topics[size_t(pick)]);
        SetActiveWindow(hwnd);
        SetFocus(hwnd);
    });
}

void ScrollTo(HWND hwnd, HelpState& st, int to) {
    to = std::clamp(to, 0, MaxScroll(hwnd, st));
    if (to == st.scroll) return;
    st.scroll = to;
    if (st.barShown) SetScrollPos(st.bar, SB_CTL, INT(to), TRUE);
    Redraw(hwnd);
}

void ScrollBy(HWND hwnd, HelpState& st, int dy) { ScrollTo(hwnd, st, st.scroll + dy); }

int PageStep(HWND hwnd, const HelpState& st) {
    RECT page = PageRect(hwnd, st);
    return std::max(kLineStep, page.bottom - page.top - kLineStep);
}

// WM_VSCROLL from the scroll bar: arrows a line, the page areas a page, the
// thumb where it is dragged.
void OnVScroll(HWND hwnd, HelpState& st, WPARAM code, LPARAM lParam) {
    switch (code) {
        case SB_LINEUP: ScrollBy(hwnd, st, -kLineStep); break;
        case SB_LINEDOWN: ScrollBy(hwnd, st, kLineStep); break;
        case SB_PAGEUP: ScrollBy(hwnd, st, -PageStep(hwnd, st)); break;
        case SB_PAGEDOWN: ScrollBy(hwnd, st, PageStep(hwnd, st)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(hwnd, st, INT(LOWORD(lParam))); break;
        case SB_TOP: ScrollTo(hwnd, st, 0); break;
        case SB_BOTTOM: ScrollTo(hwnd, st, st.contentHeight); break;
        default: break;
    }
}

int BodyLineHeight(HWND hwnd, HelpState& st) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return 16;
    int lh = 0;
    {
        // The inner block ends the font scope before the DC is released.
        ctl::FontScope scope(hdc, st.fonts[kBody]);
        lh = ctl::LineHeight(hdc);
    }
    ReleaseDC(hwnd, hdc);
    return lh;
}

void OnClick(HWND hwnd, HelpState& st, int x, int y) {
    RECT page = PageRect(hwnd, st);
    if (y < page.top) return;
    int docY = y - page.top + st.scroll;
    int lh = BodyLineHeight(hwnd, st);
    for (const Piece& p : st.pieces)
        if (p.link && x >= p.x && x < p.x + std::max(p.w, 1) && docY >= p.y && docY < p.y + lh)
            return JumpTo(hwnd, st, p.target);
}

// The lines a link's pieces cover in the document, top and bottom.
std::pair<int, int> LinkSpan(const HelpState& st, int link, int lh) {
    int top = INT_MAX, bottom = 0;
    for (const Piece& p : st.pieces)
        if (p.linkId == link) top = std::min(top, p.y), bottom = std::max(bottom, p.y + lh);
    // A link that produced no pieces gets the span 0 to 0.
    return {top == INT_MAX ? 0 : top, bottom};
}

// Tab and Shift+Tab: the next or previous link, round the topic, scrolled
// into view.
void FocusNextLink(HWND hwnd, HelpState& st, bool backwards) {
    if (st.links == 0) return;
    if (st.focus < 0) st.focus = backwards ? st.links - 1 : 0;
    else st.focus = (st.focus + (backwards ? st.links - 1 : 1)) % st.links;
    RECT page = PageRect(hwnd, st);
    int height = page.bottom - page.top;
    auto [top, bottom] = LinkSpan(st, st.focus, BodyLineHeight(hwnd, st));
    int maxScroll = std::max(0, st.contentHeight - height);
    int to = st.scroll;
    if (top < st.scroll) to = std::clamp(top - kMargin, 0, maxScroll);
    else if (bottom > st.scroll + height) to = std::clamp(bottom + kMargin - height, 0, maxScroll);
    ScrollTo(hwnd, st, to);
    Redraw(hwnd);
}

void FollowFocusedLink(HWND hwnd, HelpState& st) {
    // The first piece found is enough, as all pieces of a link have the same target. The focus
    // test keeps plain text, with linkId -1, from matching when no link is chosen.
    for (const Piece& p : st.pieces)
        if (p.linkId == st.focus && st.focus >= 0) return JumpTo(hwnd, st, p.target);
}

bool OnKey(HWND hwnd, HelpState& st, WPARAM vk) {
    int pageStep = PageStep(hwnd, st);
    switch (vk) {
        case VK_ESCAPE: DestroyWindow(hwnd); return true;
        case VK_TAB: FocusNextLink(hwnd, st, GetKeyState(VK_SHIFT) < 0); return true;
        case VK_RETURN: FollowFocusedLink(hwnd, st); return true;
        case VK_BACK: Back(hwnd, st); return true;
        case VK_UP: ScrollBy(hwnd, st, -kLineStep); return true;
        case VK_DOWN: ScrollBy(hwnd, st, kLineStep); return true;
        case VK_PRIOR: ScrollBy(hwnd, st, -pageStep); return true;
        case VK_NEXT: ScrollBy(hwnd, st, pageStep); return true;
        case VK_HOME: ScrollBy(hwnd, st, -st.scroll); return true;
        case VK_END: ScrollBy(hwnd, st, st.contentHeight); return true;
        default: return false;
    }
}

void OnCreate(HWND hwnd, HelpState& st) {
    st.fonts[kBody] = MakeFont(-13, FW_NORMAL);
    st.fonts[kBold] = MakeFont(-13, FW_BOLD);
    st.fonts[kTitle] = MakeFont(-16, FW_BOLD);
    HINSTANCE hinst = 0;
    int x = 6;
    auto button = [&](LPCSTR text, WORD id) {
        HWND b = CreateWindow("BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, INT(x), 3, kButtonWidth, 21,
                              hwnd, HMENU(id), hinst, nullptr);
        if (b) SendMessage(b, WM_SETFONT, st.fonts[kBody], 0);
        x += kButtonWidth + kButtonGap;
        return b;
    };
    button("&Contents", kIdContents);
    button("&Search", kIdSearch);
    st.back = button("&Back", kIdBack);
    button("His&tory", kIdHistory);
    st.bar = CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, 0, 0, kScrollBarWidth, 0, hwnd, HMENU(kIdScrollBar),
                          hinst, nullptr);
}

// The menu bar as Windows 3.1 help had it.
HMENU MakeMenu() {
    struct Entry {
        const char* text;
        WORD id;  // 0 for a separator
        bool works;
    };
    struct Popup {
        const char* title;
        std::vector<Entry> entries;
    };
    const Popup popups[] = {
        {"&File", {{"&Open...", kIdOpen, false}, {"&Print Topic", kIdPrintTopic, false},
                   {"P&rint Setup...", kIdPrintSetup, false}, {"", 0, false}, {"E&xit", kIdExit, true}}},
        {"&Edit", {{"&Copy...", kIdCopy, false}, {"&Annotate...", kIdAnnotate, false}}},
        {"Book&mark", {{"&Define...", kIdDefine, false}}},
        {"&Help", {{"&How to Use Help\tF1", kIdHowToUse, false}, {"Always on &Top", kIdOnTop, false},
                   {"", 0, false}, {"&About Help...", kIdAbout, false}}},
    };
    HMENU bar = CreateMenu();
    if (!bar) return 0;
    for (const Popup& p : popups) {
        HMENU sub = CreatePopupMenu();
        if (!sub) continue;
        for (const Entry& e : p.entries) {
            if (!e.id)
                AppendMenu(sub, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenu(sub, MF_STRING | (e.works ? MF_ENABLED : MF_GRAYED), e.id, e.text);
        }
        // Once attached, a popup belongs to the bar, so destroying the bar destroys it too.
        AppendMenu(bar, MF_POPUP, UINT(sub), p.title);
    }
    return bar;
}

void OnCommand(HWND hwnd, HelpState& st, WORD id) {
    switch (id) {
        case kIdContents: Contents(hwnd, st); break;
        case kIdSearch: Search(hwnd, st); break;
        case kIdBack: Back(hwnd, st); break;
        case kIdHistory: History(hwnd, st); return;  // History keeps the focus
        case kIdExit: DestroyWindow(hwnd); return;
        default: return;
    }
    if (IsWindow(hwnd) && IsWindowEnabled(hwnd)) SetFocus(hwnd);
}

// The buttons' letters, with or without Alt.
bool OnButtonKey(HWND hwnd, HelpState& st, WPARAM ch) {
    // Keys take the same path as clicks. Back checks its own stack, so its letter does nothing
    // while the button is disabled.
    switch (ch) {
        case 'c': case 'C': OnCommand(hwnd, st, kIdContents); return true;
        case 's': case 'S': OnCommand(hwnd, st, kIdSearch); return true;
        case 'b': case 'B': OnCommand(hwnd, st, kIdBack); return true;
        case 't': case 'T': OnCommand(hwnd, st, kIdHistory); return true;
        default: return false;
    }
}

void OnDestroy() {
    if (g_state)
        for (HFONT& f : g_state->fonts)
            if (f) {
                // HelpState holds bare font handles that its destructor does not delete, so this
                // must happen before the reset.
                DeleteObject(f);
                f = 0;
            }
    g_state.reset();
    g_hwnd = 0;
}

LRESULT CALLBACK HelpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    if (msg == WM_NCCREATE && g_creating && !g_hwnd) g_hwnd = hwnd;
    HelpState* st = hwnd == g_hwnd ? g_state.get() : nullptr;
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_CREATE: OnCreate(hwnd, *st); return 0;
        case WM_SIZE:
            Relayout(hwnd, *st);
            Redraw(hwnd);
            return 0;
        case WM_PAINT: return ctl::PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc, *st); });
        case WM_ERASEBKGND: return 1;
        case WM_COMMAND: OnCommand(hwnd, *st, WORD(wParam)); return 0;
        case WM_VSCROLL: OnVScroll(hwnd, *st, wParam, lParam); return 0;
        case WM_LBUTTONDOWN: OnClick(hwnd, *st, INT(LOWORD(lParam)), INT(HIWORD(lParam))); return 0;
        case WM_KEYDOWN:
            if (OnKey(hwnd, *st, wParam)) return 0;
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (OnButtonKey(hwnd, *st, wParam)) return 0;
            break;
        case WM_DESTROY: OnDestroy(); return 0;
        default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::string Upper(std::string s) {
    if (!s.empty()) AnsiUpper(s.data());
    return s;
}

}  // namespace

void RegisterHelpClass() {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = HelpProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);
}

bool ShowHelp(const std::string& name, help::HelpFile file, bool index, uint32_t context) {
    faults::PlatformScope platform;
    int topic = index ? 0 : file.Find(context);
    std::string error;
    if (topic < 0) {
        char line[96];
        wsprintf(line, "The topic %lu does not exist in this help file.", static_cast<unsigned long>(context));
        error = line;
        topic = 0;
    }
    std::string caption = file.topics.front().title + " - " + Upper(name);
    if (g_hwnd && IsWindow(g_hwnd)) {
        bool sameFile = lstrcmpi(g_state->name.c_str(), name.c_str()) == 0;
        if (!sameFile) {
            g_state->history.clear();
            g_state->visits.clear();
            g_state->name = name;
            g_state->file = std::move(file);
            SetWindowText(g_hwnd, caption.c_str());
        } else if (g_state->topic != topic || !g_state->error.empty() || !error.empty()) {
            g_state->history.push_back(g_state->topic);
        }
        Show(g_hwnd, *g_state, topic, error);
        // A minimized help window comes back, as 3.1's did.
        if (GetWindowLong(g_hwnd, GWL_STYLE) & WS_MINIMIZE) SendMessage(g_hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        SetActiveWindow(g_hwnd);
        return true;
    }
    g_state = std::make_unique<HelpState>();
    g_state->name = name;
    g_state->file = std::move(file);
    int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    int cx = std::max(320, cxScreen * 9 / 16), cy = std::max(240, cyScreen * 7 / 8);
    int x = std::max(0, cxScreen - cx - 16), y = 16;
    // The first messages arrive before CreateWindowEx returns: the window
    // procedure claims the state at WM_NCCREATE.
    g_hwnd = 0;
    g_creating = true;
    HMENU menu = MakeMenu();
    HWND hwnd = CreateWindowEx(0, kClassName, caption.c_str(),
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                   WS_MAXIMIZEBOX,
                               INT(x), INT(y),
                               INT(cx), INT(cy), 0, menu, 0, nullptr);
    g_creating = false;
    if (!hwnd) {
        if (menu) DestroyMenu(menu);
        g_hwnd = 0;
        g_state.reset();
        return false;
    }
    if (!g_hwnd) g_hwnd = hwnd;
    Show(hwnd, *g_state, topic, error);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetFocus(hwnd);
    return true;
}

std::string HelpFileShown() { return g_hwnd && g_state ? g_state->name : std::string(); }

HWND HelpWindow() { return g_hwnd; }

DWORD HelpContextShown() {
    // While an error line is showing, this is the context of the first topic, which is the one
    // displayed below it.
    return g_hwnd && g_state ? g_state->file.topics[size_t(g_state->topic)].context : 0;
}

void CloseHelpWindow() {
    faults::PlatformScope platform;
    if (g_hwnd && IsWindow(g_hwnd)) DestroyWindow(g_hwnd);
    // OnDestroy has normally cleared both already; this also covers a handle that no longer names
    // a window.
    g_hwnd = 0;
    g_state.reset();
}

}  // namespace vt::user
