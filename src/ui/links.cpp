// Finding a web link in a cell's text and opening it with the shell.
#include "ui/links.h"

#include "table/row_view.h"
#include "ui/cell_text.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <shellapi.h>

#include <array>

namespace mv {

// Cuts one link out of a cell's text and hands it to the shell. `openLinkInCell` checks the cell
// position and fetches the text, and `findLink` finds the start by prefix, runs to the first
// delimiter and trims the end. An empty result means no link, and nothing is opened.
std::u16string findLink(std::u16string_view text) {
    static constexpr std::array<std::u16string_view, 4> prefixes = {u"https://", u"http://",
                                                                    u"ftp://", u"www."};
    size_t start = std::u16string_view::npos;
    for (const std::u16string_view prefix : prefixes) {
        start = text.find(prefix);
        if (start != std::u16string_view::npos) {
            break;
        }
    }
    if (start == std::u16string_view::npos) {
        return {};
    }
    size_t end = start;
    while (end < text.size()) {
        const char16_t c = text[end];
        // Values below 33 cover space, tab and line breaks.
        if (c < 33 || c == u'"' || c == u'\'' || c == u'>' || c == u')') {
            break;
        }
        ++end;
    }
    while (end > start &&
           (text[end - 1] == u'.' || text[end - 1] == u',' || text[end - 1] == u';')) {
        --end;
    }
    std::u16string link(text.substr(start, end - start));
    if (link.size() >= 4 && link.compare(0, 4, u"www.") == 0) {
        link.insert(0, u"https://");
    }
    return link;
}

void openLinkInCell(const ViewerState& state, int32_t visibleRow, int32_t gridColumn) {
    if (!state.rowView || visibleRow < 0 || visibleRow >= state.rowView->visibleRowCount() ||
        gridColumn < 0 || gridColumn >= state.gridColumnCount()) {
        return;
    }
    const std::u16string link = findLink(gridCellText(state, visibleRow, gridColumn));
    if (link.empty()) {
        return;
    }
    ShellExecuteW(nullptr, L"open", wide(link), nullptr, nullptr, SW_SHOW);
}

} // namespace mv
