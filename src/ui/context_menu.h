// The grid's context menu with its "Copy node as" and "Theme" submenus.
#pragma once

namespace mv {

struct ViewerState;

// Creates the context menu and the status bar's part menus once, at the viewer's creation.
void buildMenus(ViewerState& state);
// The checks, radio mark, greyed items and the path item's text for the viewer as it is now.
void updateContextMenu(ViewerState& state);
// WM_CONTEXTMENU and a right click on a header item: tracks the menu at the cursor and runs
// the chosen command. Nothing before the document is loaded.
void showContextMenu(ViewerState& state);

} // namespace mv
