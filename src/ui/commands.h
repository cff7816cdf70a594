// The command layer: every menu item, and the keys that do the same, run through runCommand.
#pragma once

namespace mv {

struct ViewerState;

// Menu command IDs. The context menu's items, then the status bar's part menus, then the theme
// submenu (CMD_THEME_FIRST + the theme's row in the theme table).
constexpr int CMD_COPY_CELL = 5000;
constexpr int CMD_COPY_ROWS = 5001;
constexpr int CMD_COPY_COLUMN = 5002;
constexpr int CMD_FILTERS = 5003;
constexpr int CMD_HEADER_ROW = 5004;
constexpr int CMD_LINE_NUMBERS = 5006;
constexpr int CMD_DELETE_ROWS = 5007;
constexpr int CMD_HIDE_COLUMN = 5008;
constexpr int CMD_SHOW_ALL_COLUMNS = 5009;
constexpr int CMD_ENCODING_ANSI = 5010;
constexpr int CMD_ENCODING_UTF8 = 5011;
constexpr int CMD_ENCODING_UTF16LE = 5012;
constexpr int CMD_ENCODING_UTF16BE = 5013;
constexpr int CMD_DELIMITER_COMMA = 5020;
constexpr int CMD_DELIMITER_SEMICOLON = 5021;
constexpr int CMD_DELIMITER_PIPE = 5022;
constexpr int CMD_DELIMITER_TAB = 5023;
constexpr int CMD_DELIMITER_COLON = 5024;
constexpr int CMD_DELIMITER_AUTO = 5025;
constexpr int CMD_COMMENTS_PARSE = 5030;
constexpr int CMD_COMMENTS_NO_PARSE = 5031;
constexpr int CMD_COMMENTS_HIDE = 5032;
constexpr int CMD_COMMENTS_AUTO = 5033;
constexpr int CMD_INSERT_ROW = 5034;
constexpr int CMD_EDIT_MODE = 5040;
constexpr int CMD_SAVE = 5041;
constexpr int CMD_DELETE_COLUMN = 5042;
constexpr int CMD_LOCATE = 5043;
constexpr int CMD_OUTLINE_VIEW = 5050;
constexpr int CMD_EXPAND_ALL = 5051;
constexpr int CMD_COLLAPSE_ALL = 5052;
constexpr int CMD_EXPAND_NODE = 5053;
constexpr int CMD_COPY_NODE_JSON = 5060;
constexpr int CMD_COPY_NODE_XML = 5061;
constexpr int CMD_COPY_NODE_PATH = 5062;
constexpr int CMD_VALUE_PANE = 5070;
constexpr int CMD_FONT = 5071;
constexpr int CMD_SOURCE_FONT = 5072;
constexpr int CMD_THEME_FIRST = 5100;

// Runs one command; IDs without a command, and every ID before the document is loaded, do
// nothing. The status bar's choices (CMD_ENCODING_ANSI .. CMD_COMMENTS_AUTO) go to
// applyPartChoice.
void runCommand(ViewerState& state, int id);

} // namespace mv
