// The status bar's encoding, delimiter and comments menus and the reload each choice makes.
#include "ui/part_menu.h"

#include "csv/csv_model.h"
#include "text/plain_text.h"
#include "ui/commands.h"
#include "ui/load.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <commctrl.h>

#include <iterator>
#include <string>

namespace mv {
namespace {

// Ties the menu items of three status-bar parts to the reload commands they run. The item tables
// drive everything: the menus are built from them, check marks are set through their ids, and a
// chosen id is looked up in them to find its command. A click on a part refreshes the check marks,
// shows the menu and waits for the choice, which then goes to runReloadCommand. The menus live in
// the viewer state and must be built before a part can show one.
struct PartItem {
    int id;
    const wchar_t* text;
    ReloadCommand command;
};

const PartItem EncodingItems[] = {
    {CMD_ENCODING_ANSI, L"ANSI", ReloadCommand::EncodingAnsi},
    {CMD_ENCODING_UTF8, L"UTF-8", ReloadCommand::EncodingUtf8},
    {CMD_ENCODING_UTF16LE, L"UTF-16LE", ReloadCommand::EncodingUtf16Le},
    {CMD_ENCODING_UTF16BE, L"UTF-16BE", ReloadCommand::EncodingUtf16Be},
};
// "Auto" must stay first and the rest in the order of DelimiterChars, because checkedDelimiter
// pairs the two by position.
const PartItem DelimiterItems[] = {
    {CMD_DELIMITER_AUTO, L"Auto", ReloadCommand::DelimiterAuto},
    {CMD_DELIMITER_COMMA, L",", ReloadCommand::DelimiterComma},
    {CMD_DELIMITER_SEMICOLON, L";", ReloadCommand::DelimiterSemicolon},
    {CMD_DELIMITER_PIPE, L"|", ReloadCommand::DelimiterPipe},
    {CMD_DELIMITER_TAB, L"TAB", ReloadCommand::DelimiterTab},
    {CMD_DELIMITER_COLON, L":", ReloadCommand::DelimiterColon},
};
const PartItem CommentItems[] = {
    {CMD_COMMENTS_AUTO, L"Auto", ReloadCommand::CommentsAuto},
    {CMD_COMMENTS_PARSE, L"Parse normally", ReloadCommand::CommentsParse},
    {CMD_COMMENTS_NO_PARSE, L"Do not parse", ReloadCommand::CommentsNoParse},
    {CMD_COMMENTS_HIDE, L"Hide", ReloadCommand::CommentsHide},
};

// The delimiter character of each delimiter item, in DelimiterItems order after "Auto".
const char16_t DelimiterChars[] = {u',', u';', u'|', u'\t', u':'};

// Returns null when the menu cannot be created; checkOnly and showPartMenu both accept that.
template <size_t N> HMENU makeMenu(const PartItem (&items)[N]) {
    HMENU menu = CreatePopupMenu();
    if (menu != nullptr) {
        for (const PartItem& item : items) {
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), item.text);
        }
    }
    return menu;
}

// Goes through all items, so the earlier mark is cleared in the same pass. An id of 0 matches none
// of them and leaves the menu without a mark.
template <size_t N> void checkOnly(HMENU menu, const PartItem (&items)[N], int checkedId) {
    if (menu == nullptr) {
        return;
    }
    for (const PartItem& item : items) {
        CheckMenuItem(menu, static_cast<UINT>(item.id),
                      MF_BYCOMMAND |
                          static_cast<UINT>(item.id == checkedId ? MF_CHECKED : MF_UNCHECKED));
    }
}

int checkedEncoding(const ViewerState& state) {
    for (const PartItem& item : EncodingItems) {
        const std::u16string text(utf16(item.text));
        // The names are compared without regard to case; an encoding that is not in the menu gets
        // no mark.
        if (equalsAsciiNoCase(text, state.encodingName)) {
            return item.id;
        }
    }
    return 0;
}

int checkedDelimiter(const ViewerState& state) {
    if (state.delimiterAuto) {
        return CMD_DELIMITER_AUTO;
    }
    // The model's delimiter is the one in use for the shown table; the state's value serves only
    // while there is no model.
    const char16_t delimiter = state.csvModel ? state.csvModel->delimiter() : state.delimiter;
    for (size_t i = 0; i < std::size(DelimiterChars); ++i) {
        if (DelimiterChars[i] == delimiter) {
            // The + 1 skips "Auto": a pipe is found at index 2 and maps to DelimiterItems[3], the
            // CMD_DELIMITER_PIPE entry.
            return DelimiterItems[i + 1].id;
        }
    }
    return 0;
}

int checkedComments(const ViewerState& state) {
    if (state.commentsAuto) {
        return CMD_COMMENTS_AUTO;
    }
    switch (state.commentsMode) {
    case 0:
        return CMD_COMMENTS_PARSE;
    case 1:
        return CMD_COMMENTS_NO_PARSE;
    case 2:
        return CMD_COMMENTS_HIDE;
    default:
        return 0;
    }
}

// Part 0 is encoding, 1 delimiter and 2 comments. Other numbers, and parts 1 and 2 of a JSON or
// XML document, give null, so no menu opens.
HMENU menuOfPart(const ViewerState& state, int part) {
    if (part == 0) {
        return state.encodingMenu.get();
    }
    if (state.isJson || state.isXml) {
        return nullptr;
    }
    if (part == 1) {
        return state.delimiterMenu.get();
    }
    return part == 2 ? state.commentsMenu.get() : nullptr;
}

// `command` is written only on a match, so several tables can be tried in turn with the same
// variable.
template <size_t N> bool findCommand(const PartItem (&items)[N], int id, ReloadCommand& command) {
    for (const PartItem& item : items) {
        if (item.id == id) {
            command = item.command;
            return true;
        }
    }
    return false;
}

} // namespace

void buildPartMenus(ViewerState& state) {
    state.encodingMenu.reset(makeMenu(EncodingItems));
    state.delimiterMenu.reset(makeMenu(DelimiterItems));
    state.commentsMenu.reset(makeMenu(CommentItems));
}

void updatePartMenus(ViewerState& state) {
    checkOnly(state.encodingMenu.get(), EncodingItems, checkedEncoding(state));
    checkOnly(state.delimiterMenu.get(), DelimiterItems, checkedDelimiter(state));
    checkOnly(state.commentsMenu.get(), CommentItems, checkedComments(state));
}

void showPartMenu(ViewerState& state, int part) {
    HMENU menu = menuOfPart(state, part);
    if (!state.loaded || menu == nullptr || !isWindow(state.statusBar)) {
        return;
    }
    // The marks are set just before showing, so they match the document as it is now.
    updatePartMenus(state);
    RECT rect{};
    if (!SendMessageW(state.statusBar, SB_GETRECT, static_cast<WPARAM>(part),
                      reinterpret_cast<LPARAM>(&rect))) {
        return;
    }
    // The rectangle is in status-bar coordinates, while TrackPopupMenu wants screen coordinates.
    // The top left corner with TPM_BOTTOMALIGN makes the menu grow upward from the part.
    POINT corner{rect.left, rect.top};
    ClientToScreen(state.statusBar, &corner);
    // The handle is copied because `state` may be gone when the menu returns.
    HWND viewer = state.hwnd;
    const int id =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN,
                                        corner.x, corner.y, 0, viewer, nullptr));
    // The menu runs its own message loop, in which the viewer can be closed, so that is checked
    // before `state` is used again. An id of 0 means that nothing was chosen.
    if (id != 0 && viewerStillOpen(viewer, state)) {
        applyPartChoice(state, id);
    }
}

void applyPartChoice(ViewerState& state, int id) {
    ReloadCommand command{};
    if (!state.loaded ||
        !(findCommand(EncodingItems, id, command) || findCommand(DelimiterItems, id, command) ||
          findCommand(CommentItems, id, command))) {
        return;
    }
    // A tree document has no delimiter or comment handling to change.
    if ((state.isJson || state.isXml) && id >= CMD_DELIMITER_COMMA) {
        return;
    }
    runReloadCommand(state, command);
}

} // namespace mv
