// The viewer's held document, whichever of the three formats it is.
#include "ui/document.h"

#include "csv/csv_model.h"
#include "doc/loaded_doc.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "ui/viewer_state.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

namespace mv {

// Picks the held document by format and answers for it. The encoding, modified and malformed
// queries switch on viewerFormat and test the pointer they read, so they give null or false before
// a document is installed. takeDocumentOver relies on the same choice, so the format flags must
// already match the loaded document when it is called.
FormatKind viewerFormat(const ViewerState& state) {
    if (state.isXml) {
        return FormatKind::Xml;
    }
    return state.isJson ? FormatKind::Json : FormatKind::Csv;
}

const TextEncoding* documentEncoding(const ViewerState& state) {
    switch (viewerFormat(state)) {
    case FormatKind::Xml:
        return state.xmlDocument ? &state.xmlDocument->encoding : nullptr;
    case FormatKind::Json:
        return state.jsonDocument ? &state.jsonDocument->encoding : nullptr;
    // Leaves the switch for the return below it, which keeps a return on every path through the
    // function.
    case FormatKind::Csv:
        break;
    }
    return state.csvModel ? &state.csvModel->encoding() : nullptr;
}

bool documentModified(const ViewerState& state) {
    switch (viewerFormat(state)) {
    case FormatKind::Xml:
        return state.xmlDocument && state.xmlDocument->modified;
    case FormatKind::Json:
        return state.jsonDocument && state.jsonDocument->modified;
    case FormatKind::Csv:
        break;
    }
    return state.csvModel && state.csvModel->modified();
}

bool documentMalformed(const ViewerState& state) {
    switch (viewerFormat(state)) {
    case FormatKind::Xml:
        return state.xmlDocument && state.xmlDocument->malformed;
    case FormatKind::Json:
        return state.jsonDocument && state.jsonDocument->malformed;
    case FormatKind::Csv:
        break;
    }
    // Delimited text has no malformed state, so a CSV document always ends here.
    return false;
}

void takeDocumentOver(ViewerState& state, detail::LoadedDoc& doc) {
    // Every view reads the document below it: they go first, then what they read.
    state.outline.reset();
    state.rowView.reset();
    state.xmlRecords.reset();
    // The node numbers index the old document and are reset with its tables; left alone, they
    // could be taken for nodes of the new one.
    state.xmlRecordsNode = -1;
    state.jsonRecords.reset();
    state.jsonRecordsNode = -1;
    state.recordArrayNode = -2;
    state.recordArrayCount = 0;
    switch (viewerFormat(state)) {
    case FormatKind::Json:
        state.jsonDocument = std::move(doc.json);
        break;
    case FormatKind::Xml:
        state.xmlDocument = std::move(doc.xml);
        break;
    case FormatKind::Csv:
        state.csvModel = std::move(doc.csv);
        // With automatic detection the stored delimiter is 0, not the character found. Otherwise
        // the model is read here, so `doc.csv` must hold one.
        state.delimiter = state.delimiterAuto ? u'\0' : state.csvModel->delimiter();
        break;
    }
    // Read after the move, so the name is the new document's; a null encoding gives an empty name.
    const TextEncoding* encoding = documentEncoding(state);
    state.encodingName = encoding != nullptr ? encoding->name : std::u16string();
}

} // namespace mv
