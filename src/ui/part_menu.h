// The status bar's menus: encoding, delimiter and comment handling, each reloading the file.
#pragma once

namespace mv {

struct ViewerState;

// Creates the three part menus; buildMenus calls it.
void buildPartMenus(ViewerState& state);
// The check marks of the three menus for the shown document.
void updatePartMenus(ViewerState& state);
// A click on status-bar part `part`: opens that part's menu upward from the part and applies
// the choice. JSON and XML have the encoding part only.
void showPartMenu(ViewerState& state, int part);
// CMD_ENCODING_ANSI .. CMD_COMMENTS_AUTO: reloads with the chosen value, or keeps the old ones
// and says "The file could not be reloaded."; a delimiter choice is remembered in
// `default-column-delimiter`.
void applyPartChoice(ViewerState& state, int id);

} // namespace mv
