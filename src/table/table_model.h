// ITableModel: the rectangle of text cells that the grid shows, whatever the document behind it.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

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
};

} // namespace mv
