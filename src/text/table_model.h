// ITableModel: the rectangle of text cells that the grid shows, whatever the document behind it.
// It sits below the formats so that a format's own model can be one without knowing the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mv {

// Names for the 32-bit indices that signatures take, so that a signature says which it wants.
using ModelRow = int32_t;    // a row of an ITableModel (a delimited file's rows, header included)
using ModelColumn = int32_t; // a column of an ITableModel
using VisibleRow = int32_t;  // a row as the grid shows it, after filters and sort
using NodeIndex = int32_t;   // a node of a JSON or XML node table; -1 for none

// Reads a model's cells where they lie, without a copy each; one reader per thread, each with
// state of its own, while the model does not change.
class ICellReader {
public:
    virtual ~ICellReader() = default;
    // The cell's text as cellText gives it, valid until the next call or until `scratch`
    // changes.
    virtual std::u16string_view cellView(ModelRow row, ModelColumn column,
                                         std::u16string& scratch) = 0;
};

// Rows and columns count from 0. Anything out of range answers the empty string and false;
// nothing is reported or thrown. Read-only: edits go through the owning document.
class ITableModel {
public:
    virtual ~ITableModel() = default;
    virtual int32_t rowCount() const = 0;
    virtual int32_t columnCount() const = 0;
    virtual std::u16string cellText(ModelRow row, ModelColumn column) const = 0;
    virtual bool isCommentRow(ModelRow row) const = 0;
    virtual bool isEditable(ModelRow row, ModelColumn column) const = 0;
    // A reader of cells in place, for models that keep their cells as text; null for the others,
    // whose cells are read through cellText.
    virtual std::unique_ptr<ICellReader> cellReader() const { return nullptr; }
};

} // namespace mv
