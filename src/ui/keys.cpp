// Keys the viewer acts on itself: the command keys of the grid and the viewer.
#include "ui/keys.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "ui/cell_editor.h"
#include "ui/columns.h"
#include "ui/commands.h"
#include "ui/fonts.h"
#include "ui/grid.h"
#include "ui/help_window.h"
#include "ui/lister_keys.h"
#include "ui/tab_strip.h"
#include "ui/viewer_state.h"

namespace mv {
namespace {

// Maps key presses to viewer actions and reports whether each was taken. handleCommandKey tries F1
// first, then the Ctrl combinations, then the plain keys; for the arrows, F2 and Return the result
// comes from the function called. Most Ctrl keys go through runCommand, while font size, tab
// switching and showing all columns are called directly.
bool handleCtrlKey(ViewerState& state, WPARAM key) {
    switch (key) {
    case VK_ADD:
    case VK_OEM_PLUS:
        setFontSize(state, state.fontSize + 1);
        return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        setFontSize(state, state.fontSize - 1);
        return true;
    case VK_TAB:
        switchTab(state, state.currentTab == TAB_DATA ? TAB_SOURCE : TAB_DATA);
        return true;
    case VK_SPACE:
        showAllColumns(state);
        return true;
    case 'D':
        runCommand(state, CMD_VALUE_PANE);
        return true;
    case 'S':
        runCommand(state, CMD_SAVE);
        return true;
    case 'R':
    case 'E':
        runCommand(state, CMD_EDIT_MODE);
        return true;
    case 'T':
        // Without JSON or XML the key counts as not taken; handleCommandKey has no case for it
        // either and returns false.
        if (!state.isJson && !state.isXml) {
            return false;
        }
        runCommand(state, CMD_OUTLINE_VIEW);
        return true;
    case 'L':
        runCommand(state, CMD_LOCATE);
        return true;
    default:
        return false;
    }
}

} // namespace

bool handleCommandKey(ViewerState& state, WPARAM key) {
    if (key == VK_F1) {
        showHelp(state);
        return true;
    }
    // A Ctrl combination not taken here falls through, so Ctrl with an arrow still reaches
    // moveCurrentCell.
    if (ctrlDown() && handleCtrlKey(state, key)) {
        return true;
    }
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        return moveCurrentCell(state, key);
    case VK_F2:
    case VK_RETURN:
        return handleEditKey(state, key);
    default:
        return false;
    }
}

} // namespace mv
