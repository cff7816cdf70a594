// The save question (closing, reloading) and saving XML, JSON and delimited files from the viewer.
#include "ui/save_changes.h"

#include "csv/csv_model.h"
#include "doc/document_save.h"
#include "doc/load_settings.h"
#include "table/row_view.h"
#include "text/sentences.h"
#include "ui/cell_editor.h"
#include "ui/columns.h"
#include "ui/document.h"
#include "ui/filter_row.h"
#include "ui/grid.h"
#include "ui/load.h"
#include "ui/message_box.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#include <string>

namespace mv {
namespace {

std::u16string fileNameOf(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The question box: Yes, No, Cancel; closing the box counts as Cancel.
int askQuestion(ViewerState& state, std::u16string_view reason) {
    const std::u16string question = u"Save changes to \"" + fileNameOf(state.filePath) +
                                    u"\" before " + std::u16string(reason) + u"?";
    return MessageBoxW(state.hwnd, wide(question), L"mirovel", MB_YESNOCANCEL | MB_ICONQUESTION);
}

template <typename Document, typename Save>
bool saveTreeDocument(ViewerState& state, Document* document, Save save) {
    if (document == nullptr || !document->modified) {
        return true;
    }
    if (!save(*document, state.filePath)) {
        return false;
    }
    document->modified = false;
    state.sourceStale = true;
    updateStatusBar(state);
    return true;
}

bool saveCsv(ViewerState& state) {
    if (!state.csvModel || !state.csvModel->modified()) {
        return true;
    }
    if (!saveCsvDocument(*state.csvModel, state.filePath,
                         csvOptionsFromSettings(0, static_cast<uint32_t>(state.commentsMode)))) {
        return false;
    }
    // The model now holds the re-read text: the old row view's rows are no longer its rows.
    state.rowView = newRowView(state.csvModel.get(), state.headerRow);
    // The new row view has no filter and no sort: neither box texts nor arrows may claim one.
    KillTimer(state.hwnd, TIMER_FILTER);
    state.pendingFilter = -1;
    buildFilterRow(state);
    updateSortArrows(state);
    refreshAfterDataChange(state);
    return true;
}

} // namespace

bool isDocumentModified(const ViewerState& state) {
    return documentModified(state);
}

bool askSaveChanges(ViewerState& state, std::u16string_view reason) {
    if (state.promptOpen) {
        return false;
    }
    ReentryGuard prompt(state.promptOpen);
    endCellEdit(state, true);
    if (isWindow(state.cellEditor)) {
        return false;
    }
    if (!isDocumentModified(state)) {
        return true;
    }
    switch (askQuestion(state, reason)) {
    case IDYES:
        return saveDocument(state);
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool saveDocument(ViewerState& state) {
    endCellEdit(state, true);
    if (isWindow(state.cellEditor)) {
        return false;
    }
    bool saved = false;
    if (state.isXml) {
        saved = saveTreeDocument(state, state.xmlDocument.get(), saveXmlDocument);
    } else if (state.isJson) {
        saved = saveTreeDocument(state, state.jsonDocument.get(), saveJsonDocument);
    } else {
        saved = saveCsv(state);
    }
    if (!saved) {
        showErrorBox(state.hwnd, sentence::CouldNotSave);
        updateStatusBar(state);
    }
    return saved;
}

} // namespace mv
