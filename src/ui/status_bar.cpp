// The five status-bar texts, rebuilt from the viewer's state on every call.
#include "ui/status_bar.h"

#include "csv/csv_model.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "text/plain_text.h"
#include "ui/document.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/grid_draw.h"
#include "ui/record_tables.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"
#include "ui/wrapped_proc.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace mv {
namespace {

// Builds the five status-bar texts from the viewer's state, sizes the parts to fit them and, in a
// dark theme, paints the bar. updateStatusBar drives the work: statusBarTexts makes the texts,
// partEdges works out the right edges from them, and both go to the control. The outline has its
// own text function, chosen before the document's format is looked at; otherwise the format
// decides. The control keeps what it was sent, and paintDarkStatusBar reads the texts and
// rectangles back from it instead of building them again. That painting is reached only through
// the procedure which createStatusBar wraps around the control's own.
constexpr int PartEdges[5] = {110, 280, 480, 630, -1};

std::u16string encodingText(const ViewerState& state) {
    const TextEncoding* encoding = documentEncoding(state);
    return u" " + (encoding != nullptr ? encoding->name : std::u16string());
}

// Reads state.rowView unchecked, because statusBarTexts returns early without one. With 12 visible
// rows of 300 the text is " Rows: 12/300".
std::u16string rowCounts(const ViewerState& state, long long total) {
    return u" Rows: " + decimalText(state.rowView->visibleRowCount()) + u"/" + decimalText(total);
}

std::u16string positionAndEditState(const ViewerState& state) {
    std::u16string text;
    // Row and column count from 0 and are negative when there is no current cell: row 0, column 2
    // shows as 1:3.
    if (state.currentRow >= 0 && state.currentColumn >= 0) {
        text =
            u" " + decimalText(state.currentRow + 1) + u":" + decimalText(state.currentColumn + 1);
    }
    const bool modified = documentModified(state);
    // Edit mode and unsaved changes are independent, so a modified document still says so after
    // edit mode is left.
    if (state.editMode) {
        text += modified ? u" EDIT *" : u" EDIT";
    } else if (modified) {
        text += u" MODIFIED *";
    }
    return text;
}

// The record array is cached in the record, which the status bar only reads otherwise.
RecordArray recordArray(const ViewerState& state) {
    return findRecordArray(const_cast<ViewerState&>(state));
}

void outlineTexts(const ViewerState& state, StatusTexts& texts) {
    const TreeTableView& outline = *state.outline;
    if (state.isXml) {
        texts[1] = documentMalformed(state) ? u" XML outline (malformed)" : u" XML outline";
    } else {
        const bool lines = state.jsonDocument && state.jsonDocument->jsonLines;
        texts[1] = lines ? u" JSONL outline" : u" JSON outline";
    }
    // The current row is a position among the visible rows, while cellText wants the outline's own
    // row. A negative row on either side leaves the third part empty.
    const int32_t modelRow = state.currentRow >= 0 ? state.rowView->modelRow(state.currentRow) : -1;
    if (modelRow >= 0) {
        texts[2] = u" " + outline.cellText(modelRow, 0);
    }
    long long total = outline.nodeCount();
    if (state.isXml && state.xmlDocument) {
        // The rows of the fully expanded outline: a row per node (the document's own
        // included) and one per attribute, so the visible count never exceeds the total.
        const XmlDocument& document = *state.xmlDocument;
        // Each size is widened before the addition, so the sum is made in 64 bits even where
        // size_t has 32.
        total = static_cast<long long>(document.nodes.size()) +
                static_cast<long long>(document.attributes.size());
    }
    texts[3] = rowCounts(state, total);
    if (outline.capped()) {
        texts[3] += u" (capped)";
    }
    texts[4] = positionAndEditState(state);
    const RecordArray records = recordArray(state);
    // Four records give no hint, five do. The hint is appended, so it has to come after the
    // assignment of the position text.
    if (records.node >= 0 && records.count >= 5) {
        texts[4] += u"   " + decimalText(records.count) + u" records: Ctrl+T for table";
    }
}

void csvTexts(const ViewerState& state, StatusTexts& texts) {
    const CsvModel& model = *state.csvModel;
    const char16_t delimiter = model.delimiter();
    // A tab character would show as blank space, so it is named; any other delimiter is shown as
    // itself.
    const std::u16string shown =
        delimiter == u'\t' ? std::u16string(u"TAB") : std::u16string(1, delimiter);
    texts[1] = state.delimiterAuto ? u" Delimiter: Auto (" + shown + u")" : u" Delimiter: " + shown;
    const std::u16string hidden = decimalText(model.hiddenCommentCount());
    // Automatic handling is tested first and wins over whatever commentsMode holds.
    if (state.commentsAuto) {
        texts[2] = u" Comments: auto (" + hidden + u")";
    } else if (state.commentsMode == comments::NoParse) {
        texts[2] = u" Comments: no parse (0)";
    } else if (state.commentsMode == comments::Hide) {
        texts[2] = u" Comments: hidden (" + hidden + u")";
    } else {
        texts[2] = u" Comments: parse (0)";
    }
    const int32_t rows = model.rowCount();
    // A header row is not counted as data: 10 rows with a header give a total of 9. The test for
    // at least one row keeps an empty file at 0 instead of -1.
    texts[3] = rowCounts(state, state.headerRow && rows >= 1 ? rows - 1 : rows);
    texts[4] = positionAndEditState(state);
}

void xmlTableTexts(const ViewerState& state, StatusTexts& texts) {
    texts[1] = state.xmlRecords->keyValue() ? u" XML (key/value)" : u" XML";
    if (documentMalformed(state)) {
        texts[1] += u" (malformed)";
    }
    // A negative node means that no record node is set, and the third part then stays empty.
    if (state.xmlRecordsNode >= 0 && state.xmlDocument) {
        texts[2] = u" " + nodeName(*state.xmlDocument, state.xmlRecordsNode);
    }
    // One row is taken off the total, as csvTexts does for a header row: a rowCount of 11 gives
    // 10.
    texts[3] = rowCounts(state, state.xmlRecords->rowCount() - 1);
    texts[4] = positionAndEditState(state);
}

void jsonTableTexts(const ViewerState& state, StatusTexts& texts) {
    const bool lines = state.jsonDocument && state.jsonDocument->jsonLines;
    texts[1] = lines ? u" JSONL" : u" JSON";
    if (documentMalformed(state)) {
        texts[1] += u" (malformed)";
    }
    if (state.jsonRecordsNode >= 0 && state.jsonDocument) {
        texts[2] = u" " + typeName(*state.jsonDocument, state.jsonRecordsNode);
    }
    texts[3] = rowCounts(state, state.jsonRecords->rowCount() - 1);
    texts[4] = positionAndEditState(state);
}

// A dark theme's status bar: the chrome's colours, each part's text and a line between parts.
void paintDarkStatusBar(const ViewerState& state, HWND bar, HDC dc) {
    RECT client{};
    GetClientRect(bar, &client);
    BrushOwner back(CreateSolidBrush(state.colors[ThemeSlot::HeaderBack]));
    // Covers the whole client area, which WM_ERASEBKGND leaves unpainted in a dark theme.
    FillRect(dc, &client, back.get());
    auto* font = reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a control that uses the system font, so a stock font stands in.
    SelectGuard selectedFont(dc, font != nullptr ? static_cast<HGDIOBJ>(font)
                                                 : GetStockObject(DEFAULT_GUI_FONT));
    // Declared before the guard that selects it, so the pen is destroyed after that guard.
    PenOwner pen(CreatePen(PS_SOLID, 1, gridLineColor(state)));
    SelectGuard selectedPen(dc, pen.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state.colors[ThemeSlot::HeaderText]);
    MoveToEx(dc, client.left, client.top, nullptr);
    LineTo(dc, client.right, client.top);
    const int parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
    for (int part = 0; part < parts; ++part) {
        RECT rect{};
        if (!SendMessageW(bar, SB_GETRECT, static_cast<WPARAM>(part),
                          reinterpret_cast<LPARAM>(&rect))) {
            continue;
        }
        // The low word is the length and the high word the drawing type, which must not get into
        // the buffer size.
        const int length =
            LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
        // SB_GETTEXTW also writes a terminating null, hence the extra unit; the resize below drops
        // it again so that size() is the length to draw.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(part),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        // A copy takes the indent, because the separator below still needs the part's own
        // rectangle.
        RECT textRect = rect;
        textRect.left += scalePx(2, state.dpi);
        // DT_NOPREFIX keeps an ampersand in an element name from being drawn as an underline.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (part + 1 < parts) {
            MoveToEx(dc, rect.right, rect.top, nullptr);
            LineTo(dc, rect.right, rect.bottom);
        }
    }
}

LRESULT statusBarMessage(ViewerState& state, HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    // Tested on every message, so a change of theme takes effect without wrapping the control
    // again.
    if (!state.colors.dark) {
        return CallWindowProcW(state.statusBarBaseProc, bar, message, wParam, lParam);
    }
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint fills everything
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint and EndPaint validate the update region; without them WM_PAINT would keep
        // coming. The control's own procedure is not called, as it would paint over the result.
        HDC dc = BeginPaint(bar, &paint);
        if (dc != nullptr) {
            paintDarkStatusBar(state, bar, dc);
        }
        EndPaint(bar, &paint);
        return 0;
    }
    default:
        return CallWindowProcW(state.statusBarBaseProc, bar, message, wParam, lParam);
    }
}

// Wrapped in place (wrapped_proc.h): the bar takes a dozen messages to be made, given its parts
// and placed while ListLoadW runs.
LRESULT CALLBACK statusBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    return wrappedMessage(
        bar, message, wParam, lParam, &ViewerState::statusBarBaseProc,
        [&](ViewerState& state) { return statusBarMessage(state, bar, message, wParam, lParam); });
}

} // namespace

void createStatusBar(ViewerState& state) {
    state.statusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", state.hwnd, ID_STATUS);
    if (state.statusBar == nullptr) {
        return;
    }
    state.statusBarBaseProc = wrapProcedure(state.statusBar, &statusBarProc, state);
}

StatusTexts statusBarTexts(const ViewerState& state) {
    StatusTexts texts;
    // All three must be there before any text function runs, since those functions dereference
    // them. Until then only the first part has a text.
    if (!state.loaded || state.activeModel() == nullptr || !state.rowView) {
        texts[0] = u" Loading...";
        return texts;
    }
    texts[0] = encodingText(state);
    if (state.outlineMode()) {
        outlineTexts(state, texts);
        return texts;
    }
    switch (viewerFormat(state)) {
    case FormatKind::Xml:
        xmlTableTexts(state, texts);
        break;
    case FormatKind::Json:
        jsonTableTexts(state, texts);
        break;
    case FormatKind::Csv:
        csvTexts(state, texts);
        break;
    }
    return texts;
}

namespace {

// The parts' right edges: the usual widths, each part widened where its text would not fit (a
// count of millions of rows, a long element name) as far as the bar has room that the last
// part's text does not need. The counts have the first claim on the room and the names of the
// third part the last.
void partEdges(const ViewerState& state, const StatusTexts& texts, int (&edges)[5]) {
    // The texts are measured in the bar's own font, chosen in the same way as when painting.
    MemoryDC dc(nullptr);
    auto* font = reinterpret_cast<HFONT>(SendMessageW(state.statusBar, WM_GETFONT, 0, 0));
    SelectGuard selected(dc.get(), font != nullptr ? static_cast<HGDIOBJ>(font)
                                                   : GetStockObject(DEFAULT_GUI_FONT));
    // The control's own margins around a part's text, and a little room.
    const int margin = scalePx(8, state.dpi);
    const auto needed = [&](int part) {
        const std::u16string& text = texts[static_cast<size_t>(part)];
        SIZE extent{};
        // An empty text needs no room at all, not even the margin.
        if (text.empty() ||
            !GetTextExtentPoint32W(dc.get(), wide(text), static_cast<int>(text.size()), &extent)) {
            return 0;
        }
        return static_cast<int>(extent.cx) + margin;
    };
    int widths[4];
    RECT bar{};
    GetClientRect(state.statusBar, &bar);
    // What the last part needs is set aside first. A 900 pixel bar at 96 DPI whose last text needs
    // 150 starts with 750; the usual widths take 630 of it and leave 120 to share out.
    int spare = bar.right - bar.left - needed(4);
    // Turns the cumulative edges into widths: 110, 170, 200 and 150 at 96 DPI.
    for (int i = 0, left = 0; i < 4; ++i) {
        const int edge = scalePx(PartEdges[i], state.dpi);
        widths[i] = edge - left;
        spare -= widths[i];
        left = edge;
    }
    // Earlier parts in this list take from the spare room first. With 120 spare, a count that
    // needs 230 instead of 150 takes 80, and 40 remain for parts 0, 1 and 2. In a narrow window
    // spare is negative and the usual widths stay.
    for (const int i : {3, 0, 1, 2}) {
        const int grow = spare > 0 ? std::min(spare, needed(i) - widths[i]) : 0;
        if (grow > 0) {
            widths[i] += grow;
            spare -= grow;
        }
    }
    // Adds the widths up again, so widening one part moves the edges after it: the example gives
    // 110, 280, 480 and 710.
    for (int i = 0, left = 0; i < 4; ++i) {
        left += widths[i];
        edges[i] = left;
    }
    // -1 tells the control to run the last part to the window's right border.
    edges[4] = -1;
}

} // namespace

void updateStatusBar(ViewerState& state) {
    if (!isWindow(state.statusBar)) {
        return;
    }
    const StatusTexts texts = statusBarTexts(state);
    int edges[5];
    partEdges(state, texts, edges);
    // The parts have to exist before their texts are sent, because SB_SETTEXTW addresses a part by
    // its index.
    SendMessageW(state.statusBar, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(edges));
    for (int i = 0; i < 5; ++i) {
        // Before the load only the first part has a text; the others have none to clear.
        if (!state.loaded && texts[i].empty()) {
            continue;
        }
        SendMessageW(state.statusBar, SB_SETTEXTW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(wide(texts[i])));
    }
}

} // namespace mv
