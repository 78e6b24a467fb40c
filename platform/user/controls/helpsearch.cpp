// The help window's Search dialog as Windows 3.1 help had it: a word field
// over the help file's keyword list (typing selects the first keyword that
// begins with what is typed, a keyword picked fills the field), Show Topics,
// which lists the topics that have the keyword, and Go To, which goes to the
// one picked.  Made from a template held here and run by the dialog manager.
#include <algorithm>
#include <cctype>

#include "platform/user/controls/ctlcommon.h"
#include "platform/user/controls/helpdialogs.h"
#include "platform/user/controls/helplist.h"
#include "platform/user/dialog_internal.h"

namespace vt::user {
namespace {

constexpr WORD kIdWord = 101, kIdKeywords = 102, kIdTopics = 103, kIdGoTo = 104;
constexpr DWORD kBlackRect = 0x04;  // SS_BLACKRECT

// The dialog being run (it does not nest: the help window is disabled).
struct SearchState {
    const help::HelpFile* file = nullptr;
    std::vector<help::Keyword> keywords;
    std::vector<int> shown;  // the topics in the lower list
    int chosen = -1;
    bool filling = false;    // the field is being set from the list
};
SearchState g_search;

// The first keyword that begins with `typed`, case aside, or -1.
int KeywordFor(const std::string& typed) {
    if (typed.empty()) return -1;
    for (size_t i = 0; i < g_search.keywords.size(); ++i) {
        const std::string& k = g_search.keywords[i].word;
        if (k.size() < typed.size()) continue;
        bool match = true;
        for (size_t c = 0; c < typed.size() && match; ++c)
            match = std::tolower(static_cast<unsigned char>(k[c])) == std::tolower(static_cast<unsigned char>(typed[c]));
        if (match) return int(i);
    }
    return -1;
}

int Selected(HWND hDlg, WORD id) {
    HWND list = GetDlgItem(hDlg, id);
    LRESULT sel = list ? SendMessage(list, kLbGetCurSel, 0, 0) : -1;
    return int(int16_t(sel));
}

// Enter means Show Topics again once the keyword changes.
void ShowTopicsIsDefault(HWND hDlg) { SendMessage(hDlg, DM_SETDEFID, IDOK, 0); }

void OnWordTyped(HWND hDlg) {
    if (g_search.filling) return;
    ShowTopicsIsDefault(hDlg);
    char text[128] = "";
    GetDlgItemText(hDlg, kIdWord, text, sizeof text);
    int i = KeywordFor(text);
    if (i >= 0) SendDlgItemMessage(hDlg, kIdKeywords, kLbSetCurSel, WPARAM(i), 0);
}

void OnKeywordPicked(HWND hDlg) {
    int i = Selected(hDlg, kIdKeywords);
    if (i < 0 || size_t(i) >= g_search.keywords.size()) return;
    ShowTopicsIsDefault(hDlg);
    g_search.filling = true;
    SetDlgItemText(hDlg, kIdWord, g_search.keywords[size_t(i)].word.c_str());
    g_search.filling = false;
}

// Show Topics: the keyword's topics in the lower list, the first selected,
// the focus there and Go To enabled and the default button.
void ShowTopics(HWND hDlg) {
    int i = Selected(hDlg, kIdKeywords);
    if (i < 0 || size_t(i) >= g_search.keywords.size()) {
        MessageBeep(0);
        return;
    }
    HWND topics = GetDlgItem(hDlg, kIdTopics);
    if (!topics) return;
    g_search.shown = g_search.keywords[size_t(i)].topics;
    SendMessage(topics, kLbResetContent, 0, 0);
    for (int t : g_search.shown) {
        PointerParam title(g_search.file->topics[size_t(t)].title.c_str());
        SendMessage(topics, kLbAddString, 0, title.lParam());
    }
    SendMessage(topics, kLbSetCurSel, 0, 0);
    if (HWND go = GetDlgItem(hDlg, kIdGoTo)) EnableWindow(go, TRUE);
    SendMessage(hDlg, DM_SETDEFID, kIdGoTo, 0);
    SendMessage(hDlg, WM_NEXTDLGCTL, WPARAM(topics), TRUE);
}

void GoTo(HWND hDlg) {
    int i = Selected(hDlg, kIdTopics);
    if (i < 0 || size_t(i) >= g_search.shown.size()) return;
    g_search.chosen = g_search.shown[size_t(i)];
    EndDialog(hDlg, IDOK);
}

BOOL CALLBACK SearchProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    VT_CONTROL_SCOPE();
    switch (msg) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(hDlg, kIdKeywords);
            for (const help::Keyword& k : g_search.keywords) {
                PointerParam text(k.word.c_str());
                if (list) SendMessage(list, kLbAddString, 0, text.lParam());
            }
            if (HWND go = GetDlgItem(hDlg, kIdGoTo)) EnableWindow(go, FALSE);
            return TRUE;
        }
        case WM_COMMAND: {
            WORD code = HIWORD(lParam);
            switch (wParam) {
                case kIdWord:
                    if (code == EN_CHANGE) OnWordTyped(hDlg);
                    return TRUE;
                case kIdKeywords:
                    if (code == kLbnSelChange) OnKeywordPicked(hDlg);
                    if (code == kLbnDblClk) ShowTopics(hDlg);
                    return TRUE;
                case kIdTopics:
                    if (code == kLbnDblClk) GoTo(hDlg);
                    return TRUE;
                case kIdGoTo: GoTo(hDlg); return TRUE;
                case IDOK: ShowTopics(hDlg); return TRUE;
                case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}

DialogItem Item(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, WORD id) {
    DialogItem it;
    it.className = cls;
    it.text = text;
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.x = x, it.y = y, it.cx = cx, it.cy = cy;
    it.id = id;
    return it;
}

}  // namespace

std::vector<help::Keyword> SearchKeywords(const help::HelpFile& file) {
    std::vector<help::Keyword> keywords = help::KeywordIndex(file);
    if (!keywords.empty()) return keywords;
    // A file without keywords is searched by its topics' titles.
    help::HelpFile titled = file;
    for (help::Topic& t : titled.topics) t.keywords = {t.title};
    return help::KeywordIndex(titled);
}

int SearchHelpFile(HWND owner, const help::HelpFile& file) {
    faults::PlatformScope platform;
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 12, t.y = 30, t.cx = 230, t.cy = 178;
    t.caption = "Search";
    t.face = "MS Sans Serif";
    t.pointSize = 8;
    t.items = {
        Item("STATIC", "Type a &word, or select one from the list.\nThen choose Show Topics.", SS_LEFT, 8, 5, 160, 18,
             0xFFFF),
        Item("EDIT", "", WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 8, 25, 160, 12, kIdWord),
        Item(kHelpListClass, "", WS_TABSTOP | WS_GROUP, 8, 39, 160, 56, kIdKeywords),
        Item("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 176, 5, 48, 14, IDCANCEL),
        Item("BUTTON", "&Show Topics", BS_DEFPUSHBUTTON | WS_TABSTOP, 176, 25, 48, 14, IDOK),
        Item("STATIC", "", kBlackRect, 0, 102, 230, 1, 0xFFFF),
        Item("STATIC", "Select a &topic, then choose Go To.", SS_LEFT, 8, 108, 160, 9, 0xFFFF),
        Item(kHelpListClass, "", WS_TABSTOP | WS_GROUP, 8, 119, 160, 52, kIdTopics),
        Item("BUTTON", "&Go To", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 176, 119, 48, 14, kIdGoTo),
    };
    g_search = SearchState{};
    g_search.file = &file;
    g_search.keywords = SearchKeywords(file);
    int result = RunDialogInternal(0, t, owner, SearchProc, nullptr);
    int chosen = result == IDOK ? g_search.chosen : -1;
    g_search = SearchState{};
    return chosen;
}

}  // namespace vt::user
