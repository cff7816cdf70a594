// The keyboard-shortcut help text, portable so that the release readme is made from the same table.
#include "config/help_text.h"

#include "config/version.h"

#include <iterator>
#include <string_view>

namespace mv {
namespace {

// Lays out the keyboard help as plain text from constant tables. Each table row holds a key, its
// description and an optional second line; a section adds a title and points at its rows, and the
// section list fixes the printing order. The text builder walks sections and rows once, padding
// keys to a fixed column, so changing the help means changing only the tables.
struct HelpEntry {
    std::u16string_view key;
    std::u16string_view description;
    std::u16string_view continuation; // a second line, or empty
};

// The pointer and count let tables of different lengths share one list. The tables have static
// storage, so the pointers stay valid.
struct HelpSection {
    std::u16string_view title;
    const HelpEntry* entries;
    size_t count;
};

// A key should stay under 20 characters to keep a gap before its description. The longest one in
// these tables, the font size pair in View, has 19 and gets one blank.
const HelpEntry Grid[] = {
    {u"Arrow keys", u"Move current cell", u""},
    {u"Ctrl+Arrow", u"Jump to first/last row or column", u""},
    {u"F2", u"Edit current cell", u""},
    {u"Enter", u"Edit current cell (Edit mode)", u""},
    {u"C", u"Copy cell", u""},
    {u"Shift+C", u"Copy row(s)", u""},
    {u"Ctrl+C", u"Copy column", u""},
    {u"Ctrl+Click", u"Hide column", u""},
    {u"Ctrl+Space", u"Show all columns", u""},
    {u"Ctrl+X", u"Delete row(s) (Edit mode)", u""},
    {u"Ctrl+E, Ctrl+R", u"Toggle Edit mode", u""},
    {u"Ctrl+S", u"Save changes", u""},
};
const HelpEntry Outline[] = {
    {u"Left / Right", u"Collapse/expand current node, or move to", u"its parent/first child"},
    {u"Num +  /  Num -", u"Expand / collapse current node", u""},
    {u"Num *", u"Expand all", u""},
    {u"Shift+Num *", u"Expand current node and its whole subtree", u""},
    {u"Num /", u"Collapse all", u""},
    {u"Type a letter", u"Jump to next node starting with it", u""},
};
const HelpEntry View[] = {
    {u"Ctrl+ +  /  Ctrl+ -", u"Change font size (Ctrl+wheel also works;",
     u"context menu Font... sets family and weight)"},
    {u"Ctrl+Tab", u"Switch Data / Source tab", u""},
    {u"Ctrl+L", u"Locate current row/node in the Source tab", u""},
    {u"Ctrl+D", u"Show/hide the value pane", u""},
    {u"Ctrl+T", u"XML/JSON: outline <-> tree + record table", u""},
    {u"Ctrl+A", u"Select all (Source tab)", u""},
};
const HelpEntry TotalCommander[] = {
    {u"Escape, F3, Ctrl+F", u"Passed through to Lister's own Close,", u"Find next and Find"},
};

// std::size takes the count from the array itself, so a row added to a table is printed without
// any change here.
const HelpSection Sections[] = {
    {u"GRID", Grid, std::size(Grid)},
    {u"OUTLINE (XML / JSON)", Outline, std::size(Outline)},
    {u"VIEW", View, std::size(View)},
    {u"TOTAL COMMANDER", TotalCommander, std::size(TotalCommander)},
};

} // namespace

std::u16string helpTitle() {
    // The literals are joined at compile time, and the pieces without a prefix take the u of the
    // first. This lets the same version macro serve here and in the narrow INI template.
    return u"mirovel " MV_VERSION_TEXT " - Keyboard Shortcuts";
}

std::u16string helpText() {
    std::u16string text;
    bool first = true;
    for (const HelpSection& section : Sections) {
        // The blank line goes between sections only, so the text neither starts nor ends with one.
        if (!first) {
            text += u"\r\n";
        }
        first = false;
        text += section.title;
        text += u"\r\n";
        for (size_t i = 0; i < section.count; ++i) {
            const HelpEntry& entry = section.entries[i];
            text += u"  ";
            text += entry.key;
            // The sizes are unsigned, so 20 minus a longer key would wrap to a huge count; the
            // test turns that case into no padding. "F2" gets 18 blanks.
            text.append(entry.key.size() < 20 ? 20 - entry.key.size() : 0, u' ');
            text += entry.description;
            text += u"\r\n";
            if (!entry.continuation.empty()) {
                // 22 is the indent of 2 plus the key column of 20, so the second line starts right
                // under the description. Changing either width means changing this one too.
                text.append(22, u' ');
                text += entry.continuation;
                text += u"\r\n";
            }
        }
    }
    return text;
}

} // namespace mv
