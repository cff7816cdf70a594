// The viewer's side of loading: settings snapshot and start, completion, and the synchronous
// reload.
#include "ui/load.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "csv/csv_model.h"
#include "doc/load_settings.h"
#include "doc/loader.h"
#include "platform/platform.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "text/file_io.h"
#include "text/plain_text.h"
#include "text/sentences.h"
#include "ui/columns.h"
#include "ui/context_menu.h"
#include "ui/document.h"
#include "ui/filter_row.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/layout.h"
#include "ui/message_box.h"
#include "ui/save_changes.h"
#include "ui/source_tab.h"
#include "ui/status_bar.h"
#include "ui/tab_strip.h"
#include "ui/theme.h"
#include "ui/tree_pane.h"
#include "ui/value_pane.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"
#include "ui/wide_header.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include <commctrl.h>

namespace mv {
namespace {

// Takes a file from settings to a shown document, either through the loader thread or directly on
// a reload. `startLoad` fills a task and starts the thread, then prepares the controls while it
// works; the thread's message leads to `completeLoad`, which joins it and installs the result.
// `reloadDocument` reads into a local document and replaces the shown one only on success.
// `runReloadCommand` changes the choices in `ViewerState` before reloading, because the reload
// reads them from there, and puts them back if it fails.
CsvOptions csvOptionsFor(const ViewerState& state, char16_t delimiter) {
    return csvOptionsFromSettings(delimiter, static_cast<uint32_t>(state.commentsMode));
}

DecodeOptions decodeOptionsFor(const ViewerState& state, std::u16string forcedEncoding) {
    return decodeOptionsFromSettings(std::move(forcedEncoding), state.isXml);
}

// Returns -1 when the attributes cannot be read, which makes `loadingLabelText` leave the size
// out.
long long fileSize(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide(path), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                  data.nFileSizeLow);
}

// The grid or the outline over a freshly installed document.
void buildDataView(ViewerState& state) {
    if (state.isJson || state.isXml) {
        fillTreePane(state); // the outline when `treeOutline` is set
    } else if (state.csvModel) {
        // The row view takes a raw pointer, so `csvModel` keeps ownership of the model.
        state.rowView = newRowView(state.csvModel.get(), state.headerRow);
        buildColumns(state);
    }
}

// WM_SETREDRAW off for the install; redrawing comes back on however the install ends, since
// a window left with redrawing off is invisible to the user.
class RedrawSuspension {
public:
    explicit RedrawSuspension(HWND window) : window_(window) {
        SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    }
    RedrawSuspension(const RedrawSuspension&) = delete;
    RedrawSuspension& operator=(const RedrawSuspension&) = delete;
    ~RedrawSuspension() { resume(); }
    // Clearing `window_` makes a second call do nothing. `completeLoad` relies on this: it resumes
    // before DestroyWindow, and the destructor that runs afterwards must not message a destroyed
    // window.
    void resume() {
        if (window_ != nullptr) {
            SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
            window_ = nullptr;
        }
    }

private:
    HWND window_;
};

void repaintAll(ViewerState& state) {
    // Turning WM_SETREDRAW back on paints nothing by itself, so the window and its children are
    // invalidated and painted here before the call returns.
    RedrawWindow(state.hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void refreshSourceAfterReload(ViewerState& state) {
    state.sourceStale = true;
    state.sourceFromEdits = false;
    // A Source tab on screen shows the new text at once; a hidden one fills when shown.
    if (state.currentTab == TAB_SOURCE) {
        fillSourceView(state);
    }
}

void failLoadStart(ViewerState& state) {
    // No thread could be started: the load fails as any other, with the message box and the
    // viewer closing, rather than leaving "Loading..." up for ever.
    if (state.pendingDoc) {
        // `pendingDoc` has not been filled, so `completeLoad` takes its error branch. Posting
        // rather than calling lets `startLoad` finish with the state before the viewer is
        // destroyed.
        PostMessageW(state.hwnd, WM_APP_LOADED, 0, 0);
    }
}

// What the user sees only once the load completes, set up while the loader runs rather than
// in ListLoadW: the fonts, themes and colours of the hidden controls, the menus, and the places
// of the hidden controls, which building the views reads.
void prepareViews(ViewerState& state) {
    if (state.viewsReady) {
        return;
    }
    // Made here rather than in ListLoadW, since they show only once the document has loaded;
    // in the order of their tab stops.
    createTreePane(state);
    prepareTabStrip(state);
    createValuePane(state);
    createSourceTab(state);
    prepareFonts(state);
    installWideHeader(state);
    themeControls(state);
    buildMenus(state);
    state.viewsReady = true;
    layoutViewer(state);
}

// Moves the document into the viewer and builds what shows it.
void installDocument(ViewerState& state, detail::LoadedDoc& doc) {
    // The boxes are placed once, where the final layout puts them, not also where the columns
    // first stand.
    const FilterPlacementHold placement(state);
    takeDocumentOver(state, doc);
    state.loaded = true;
    buildDataView(state);
    if (equalsAsciiNoCase(getSetting(setting::DefaultTab), u"source")) {
        switchTab(state, TAB_SOURCE);
    }
    updateStatusBar(state);
    layoutViewer(state);
}

// Under Wine the list view works out its item metrics and scroll bars at its first paint with
// items, drawing each scroll bar as it changes (and each drawing asks the server several times
// about the display). A print of the grid into a DC that clips everything, while the viewer's
// redrawing is still off, does that unseen, so the first paint draws each scroll bar once.
void settleGridMetrics(const ViewerState& state) {
    if (!isWindow(state.grid) || (GetWindowLongPtrW(state.grid, GWL_STYLE) & WS_VISIBLE) == 0) {
        return;
    }
    const MemoryDC dc(nullptr);
    const GdiObject<HRGN> nothing(CreateRectRgn(0, 0, 0, 0));
    if (!dc || !nothing) {
        return;
    }
    SelectClipRgn(dc.get(), nothing.get());
    state.askGrid(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
}

} // namespace

std::unique_ptr<RowView> newRowView(const ITableModel* model, bool headerRow) {
    auto view = std::make_unique<RowView>(model, headerRow);
    view->setCaseSensitive(getSetting(setting::FilterCaseSensitive) != 0);
    return view;
}

std::u16string loadingLabelText(const std::u16string& path, long long size) {
    // Either kind of slash ends the folder part; a path without one is shown whole.
    const size_t slash = path.find_last_of(u"\\/");
    std::u16string text = u"Loading ";
    text += slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (size >= 0) {
        // Tenths of a megabyte of 2^20 bytes, cut off and not rounded: 5,000,000 bytes give
        // 50,000,000 >> 20 = 47, shown as "4.7 MB".
        const unsigned long long tenths = (static_cast<unsigned long long>(size) * 10) >> 20;
        text += u" (" + decimalText(static_cast<long long>(tenths / 10)) + u"." +
                decimalText(static_cast<long long>(tenths % 10)) + u" MB)";
    }
    text += u'\u2026';
    return text;
}

void startLoad(ViewerState& state) {
    if (state.loaded || state.loaderThread.joinable()) {
        return;
    }
    const char16_t delimiterSetting = configuredDelimiter();
    state.delimiterAuto = delimiterSetting == 0;
    auto task = std::make_unique<detail::LoaderTask>();
    task->csvOptions = csvOptionsFor(state, delimiterSetting);
    task->decodeOptions = decodeOptionsFor(state, u"");
    task->sizeLimit = loadSizeLimit();
    task->parseMode = parseModeSetting();
    state.pendingDoc = std::make_shared<detail::LoadedDoc>();
    task->doc = state.pendingDoc;
    task->viewer = state.hwnd;
    task->isJson = state.isJson;
    task->isXml = state.isXml;
    task->path = state.filePath;
    if (!state.loaderThread.start(std::move(task))) {
        failLoadStart(state);
        return;
    }
    // Only once the thread reads: the file's size is a call to the file system, and the label
    // shows its text at the next paint whichever comes first.
    if (isWindow(state.loadingLabel)) {
        setWindowText(state.loadingLabel,
                      loadingLabelText(state.filePath, fileSize(state.filePath)));
    }
}

void prepareWhileLoading(ViewerState& state) {
    if (state.loaded) {
        return;
    }
    prepareViews(state);
    // The filter boxes of the first screen, one at a time while the loader still runs, so that
    // a load that ends meanwhile waits for one box at most; the columns then only place them.
    while (state.loaderThread.running() && poolNextFilterBox(state)) {
    }
}

void completeLoad(ViewerState& state) {
    state.loaderThread.join();
    // A tick still due has nothing left to do, and inside the error box's loop it would make
    // the hidden views of a viewer about to close.
    KillTimer(state.hwnd, TIMER_START_LOAD);
    std::shared_ptr<detail::LoadedDoc> doc = std::move(state.pendingDoc);
    state.pendingDoc.reset();
    if (!doc || state.loaded) {
        return;
    }
    if (!doc->hasDocument()) {
        showErrorBox(state.hwnd,
                     doc->error.empty() ? std::u16string(sentence::CouldNotLoad) : doc->error);
        DestroyWindow(state.hwnd); // the record is gone after this
        return;
    }
    RedrawSuspension suspension(state.hwnd);
    try {
        prepareViews(state);
        installDocument(state, *doc);
        settleGridMetrics(state);
    } catch (...) {
        // A failure while building the view (memory, or a fault in a model) is a failed load:
        // the sentence, then the viewer closes, as for any other load error.
        suspension.resume();
        showErrorBox(state.hwnd, sentence::CouldNotLoad);
        DestroyWindow(state.hwnd);
        return;
    }
    suspension.resume();
    repaintAll(state);
    PostMessageW(state.hwnd, WM_APP_FOCUS, 0, 0);
}

bool reloadDocument(ViewerState& state) {
    if (!state.loaded || !askSaveChanges(state, u"reloading")) {
        return false;
    }
    // Here `encodingName` goes in as the forced encoding, which is how an encoding command takes
    // effect.
    const DecodeOptions decodeOptions = decodeOptionsFor(state, state.encodingName);
    const int64_t sizeLimit = loadSizeLimit();
    // Filled on this thread and kept apart from the shown document, which stays untouched until
    // the load has succeeded.
    detail::LoadedDoc doc;
    int lineNumberWidth = 0;
    // Column 0 holds the line numbers when they are on. Its width is read before the columns are
    // rebuilt and set again afterwards.
    if (!state.isJson && !state.isXml && state.showLineNumbers && isWindow(state.grid)) {
        lineNumberWidth = ListView_GetColumnWidth(state.grid, 0);
    }
    detail::loadByFormat(state.isJson, state.isXml, state.filePath, sizeLimit, parseModeSetting(),
                         csvOptionsFor(state, state.delimiterAuto ? u'\0' : state.delimiter),
                         decodeOptions, doc);
    if (!doc.hasDocument()) {
        return false;
    }
    // The current cell and the search text refer to the old document, so they are reset before the
    // new one goes in.
    state.currentRow = -1;
    state.currentColumn = -1;
    state.searchText.clear();
    takeDocumentOver(state, doc);
    buildDataView(state);
    if (lineNumberWidth >= 1 && isWindow(state.grid)) {
        ListView_SetColumnWidth(state.grid, 0, lineNumberWidth);
    }
    // Comes after the column width is restored, so the filter edits are placed against the final
    // columns.
    placeFilterEdits(state);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
    refreshSourceAfterReload(state);
    updateStatusBar(state);
    return true;
}

bool runReloadCommand(ViewerState& state, ReloadCommand command) {
    // Every value a command may change is saved before the switch, so one block can undo any of
    // them.
    const std::u16string savedEncoding = state.encodingName;
    const char16_t savedDelimiter = state.delimiter;
    const bool savedDelimiterAuto = state.delimiterAuto;
    const int32_t savedCommentsMode = state.commentsMode;
    const bool savedCommentsAuto = state.commentsAuto;
    bool delimiterCommand = false;
    // Choosing a fixed delimiter also turns detection off; otherwise `reloadDocument` would pass 0
    // and ignore the choice.
    auto setDelimiter = [&](char16_t delimiter) {
        state.delimiter = delimiter;
        state.delimiterAuto = false;
        delimiterCommand = true;
    };
    auto setComments = [&](uint32_t mode) {
        state.commentsMode = static_cast<int32_t>(mode);
        state.commentsAuto = mode == comments::Auto;
    };
    switch (command) {
    case ReloadCommand::EncodingAnsi:
        state.encodingName = u"ANSI";
        break;
    case ReloadCommand::EncodingUtf8:
        state.encodingName = u"UTF-8";
        break;
    case ReloadCommand::EncodingUtf16Le:
        state.encodingName = u"UTF-16LE";
        break;
    case ReloadCommand::EncodingUtf16Be:
        state.encodingName = u"UTF-16BE";
        break;
    case ReloadCommand::DelimiterComma:
        setDelimiter(u',');
        break;
    case ReloadCommand::DelimiterSemicolon:
        setDelimiter(u';');
        break;
    case ReloadCommand::DelimiterPipe:
        setDelimiter(u'|');
        break;
    case ReloadCommand::DelimiterTab:
        setDelimiter(u'\t');
        break;
    case ReloadCommand::DelimiterColon:
        setDelimiter(u':');
        break;
    case ReloadCommand::DelimiterAuto:
        state.delimiterAuto = true;
        state.delimiter = 0;
        delimiterCommand = true;
        break;
    case ReloadCommand::CommentsParse:
        setComments(comments::Parse);
        break;
    case ReloadCommand::CommentsNoParse:
        setComments(comments::NoParse);
        break;
    case ReloadCommand::CommentsHide:
        setComments(comments::Hide);
        break;
    case ReloadCommand::CommentsAuto:
        setComments(comments::Auto);
        break;
    }
    if (!reloadDocument(state)) {
        state.encodingName = savedEncoding;
        state.delimiter = savedDelimiter;
        state.delimiterAuto = savedDelimiterAuto;
        state.commentsMode = savedCommentsMode;
        state.commentsAuto = savedCommentsAuto;
        showErrorBox(state.hwnd, sentence::CouldNotReload);
        return false;
    }
    // Only a delimiter choice is written to the settings, and only after the reload worked. A tab
    // is stored as the word "TAB", other delimiters as the character itself, such as ";".
    if (delimiterCommand) {
        std::u16string value;
        if (!state.delimiterAuto) {
            value = state.delimiter == u'\t' ? std::u16string(u"TAB")
                                             : std::u16string(1, state.delimiter);
        }
        setSettingString(u"default-column-delimiter", value);
    }
    return true;
}

} // namespace mv
