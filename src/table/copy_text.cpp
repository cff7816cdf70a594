// Copy texts of cells, rows and nodes, built in one buffer from the row view or the outline.
#include "table/copy_text.h"

#include "csv/csv_model.h"
#include "table/copy_node.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "text/plain_text.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace mv {
namespace {

// Reads the cells of one row view: a delimited file's cells where they lie in its text, the
// line numbers in a buffer of their own; any other model through cellText.
class CellReader {
public:
    explicit CellReader(const RowView& view)
        : view_(view), csv_(dynamic_cast<const CsvModel*>(view.model())) {}

    std::u16string_view cell(int32_t visibleRow, int32_t column) {
        if (column == LineNumberColumn) {
            number_ = decimalText(int64_t{visibleRow} + 1);
            return number_;
        }
        const int32_t row = view_.modelRow(visibleRow);
        if (row < 0 || view_.model() == nullptr) {
            return {};
        }
        if (csv_ != nullptr) {
            return csv_->cellView(row, column, scratch_);
        }
        scratch_ = view_.model()->cellText(row, column);
        return scratch_;
    }

private:
    const RowView& view_;
    const CsvModel* csv_;
    std::u16string scratch_;
    std::u16string number_;
};

// Appends within the limit; a text that would pass it ends the copy as a failed allocation.
class CopyBuffer {
public:
    CopyBuffer(std::u16string& out, size_t maxUnits) : out_(out), maxUnits_(maxUnits) {
        out_.clear();
    }
    bool empty() const { return out_.empty(); }
    void append(std::u16string_view text) {
        if (text.size() > maxUnits_ - out_.size()) {
            throw std::bad_alloc();
        }
        out_.append(text);
    }
    void append(char16_t unit) { append(std::u16string_view(&unit, 1)); }
    // The first text is taken over rather than copied: a node's text can be most of memory.
    void take(std::u16string&& text) {
        if (out_.empty() && text.size() <= maxUnits_) {
            out_ = std::move(text);
        } else {
            append(text);
        }
    }
    void newLineIfNotEmpty() {
        if (!out_.empty()) {
            append(u"\r\n");
        }
    }

private:
    std::u16string& out_;
    size_t maxUnits_;
};

// Runs a build; a failed allocation leaves `out` empty (and its memory given back) instead of
// half a text.
template <typename Build> bool buildCopyText(std::u16string& out, const Build& build) {
    try {
        build();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    std::u16string().swap(out);
    return false;
}

} // namespace

bool columnCopyText(const RowView& view, const std::vector<int32_t>* visibleRows, int32_t column,
                    std::u16string& out, size_t maxUnits) {
    return buildCopyText(out, [&] {
        CopyBuffer buffer(out, maxUnits);
        CellReader reader(view);
        const auto add = [&](int32_t row) {
            const std::u16string_view cell = reader.cell(row, column);
            buffer.newLineIfNotEmpty();
            buffer.append(cell);
        };
        if (visibleRows != nullptr) {
            for (const int32_t row : *visibleRows) {
                add(row);
            }
        } else {
            const int32_t rows = view.visibleRowCount();
            for (int32_t row = 0; row < rows; ++row) {
                add(row);
            }
        }
    });
}

bool rowsCopyText(const RowView& view, const std::vector<int32_t>& visibleRows,
                  const std::vector<int32_t>& columns, char16_t delimiter, std::u16string& out,
                  size_t maxUnits) {
    return buildCopyText(out, [&] {
        CopyBuffer buffer(out, maxUnits);
        CellReader reader(view);
        for (const int32_t row : visibleRows) {
            buffer.newLineIfNotEmpty();
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) {
                    buffer.append(delimiter);
                }
                buffer.append(reader.cell(row, columns[i]));
            }
        }
    });
}

bool nodesCopyText(const TreeTableView& outline, const std::vector<int32_t>& rows, int format,
                   std::u16string& out, size_t maxUnits) {
    return buildCopyText(out, [&] {
        CopyBuffer buffer(out, maxUnits);
        for (const int32_t row : rows) {
            std::u16string text = copyNodeAs(outline, row, format);
            if (text.empty()) {
                continue;
            }
            buffer.newLineIfNotEmpty();
            buffer.take(std::move(text));
        }
    });
}

char16_t copyDelimiter(std::u16string_view setting) {
    if (setting.empty() || setting == u"\\t" || equalsAsciiNoCase(setting, u"TAB")) {
        return u'\t';
    }
    return setting[0];
}

} // namespace mv
