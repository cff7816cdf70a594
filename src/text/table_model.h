// ITableModel: the rectangle of text cells that the grid shows, whatever the document behind it.
// It sits below the formats so that a format's own model can be one without knowing the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mv {

// Reads a model's cells where they lie, without a copy each; one reader per thread, each with
// state of its own, while the model does not change.
class ICellReader {
public:
    virtual ~ICellReader() = default;
    // The cell's text as cellText gives it, valid until the next call or until `scratch`
    // changes.
    virtual std::u16string_view cellView(int32_t row, int32_t column, std::u16string& scratch) = 0;
};

// Rows and columns count from 0. Anything out of range answers the empty string and false;
// nothing is reported or thrown. Read-only: edits go through the owning document.
class ITableModel {
public:
    virtual ~ITableModel() = default;
    virtual int32_t rowCount() const = 0;
    virtual int32_t columnCount() const = 0;
    virtual std::u16string cellText(int32_t row, int32_t column) const = 0;
    virtual bool isCommentRow(int32_t row) const = 0;
    virtual bool isEditable(int32_t row, int32_t column) const = 0;
    // A reader of cells in place, for models that keep their cells as text; null for the others,
    // whose cells are read through cellText.
    virtual std::unique_ptr<ICellReader> cellReader() const { return nullptr; }
};

} // namespace mv
