// The `table` command's printing: a RowView over the model with the command's filters and sort.
#include "table_output.h"

#include "cli.h"
#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "platform/platform.h"
#include "table/row_view.h"

#include <charconv>

namespace mv::cli {

namespace {

// A column number from 1 as the user types it.
bool parseColumn(std::string_view text, int32_t& column) {
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts neither leading spaces nor a plus sign and stops at the first character
    // that does not fit, so the end pointer must be checked to refuse `3x`. An empty text or a
    // number too large for int32_t sets `ec`, and the last test refuses 0 and negative numbers.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1) {
        return false;
    }
    // Written only on success: `3` gives index 2, and a refused text leaves `column` as it was.
    column = value - 1;
    return true;
}

// Collects output and converts it to UTF-8 in large pieces.
class OutputBuffer {
public:
    // Writes what is still below the threshold, so printTable needs no flush at its end.
    ~OutputBuffer() { flush(); }
    void add(std::u16string_view text) {
        buffer_ += text;
        // The threshold is 1,048,576 UTF-16 units, so a large table goes out in pieces and is not
        // held in memory as one text.
        if (buffer_.size() >= (1u << 20)) {
            flush();
        }
    }
    // Separators do not trigger a flush themselves; they are counted when the next text that isn't
    // empty is added.
    void add(char16_t c) { buffer_ += c; }
    // A cell escaped in pieces, so that a field of hundreds of megabytes is never copied whole.
    void addEscaped(std::u16string_view text) {
        constexpr size_t Piece = 1u << 16;
        for (size_t at = 0; at < text.size(); at += Piece) {
            appendEscaped(buffer_, text.substr(at, Piece));
            if (buffer_.size() >= (1u << 20)) {
                flush();
            }
        }
    }
    void flush() {
        writeOut(buffer_);
        buffer_.clear();
    }

private:
    std::u16string buffer_;
};

} // namespace

bool parseTableOptions(const std::vector<std::string>& options, TableOptions& table,
                       std::vector<std::string>& rest, std::u16string& error) {
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        const bool known = option == "--filter" || option == "--sort" || option == "--header";
        if (!known) {
            // The value of an unknown option arrives here on the next turn and follows its name,
            // so `--node /r` reaches `rest` as the same two entries.
            rest.push_back(option);
            continue;
        }
        if (i + 1 >= options.size()) {
            error = platform::fromUtf8(option) + u" needs a value.";
            return false;
        }
        const std::string& value = options[++i];
        if (option == "--filter") {
            const size_t equals = value.find('=');
            int32_t column = 0;
            // `2=a=b` filters column index 1 by `a=b`, since only the first '=' splits. `2=` is
            // accepted with an empty text.
            if (equals == std::string::npos || !parseColumn(value.substr(0, equals), column)) {
                error = u"--filter takes N=TEXT with a column N from 1.";
                return false;
            }
            table.filters.emplace_back(column, platform::fromUtf8(value.substr(equals + 1)));
        } else if (option == "--sort") {
            std::string_view number(value);
            int32_t direction = 1;
            const size_t colon = value.find(':');
            // `3:desc` leaves `3` in `number` and sets the direction to -1; `3` and `3:asc` keep
            // +1. `3:` is refused, because the empty text after the colon is neither word.
            if (colon != std::string::npos) {
                const std::string_view how = number.substr(colon + 1);
                if (how == "desc") {
                    direction = -1;
                } else if (how != "asc") {
                    error = u"--sort takes N or N:desc with a column N from 1.";
                    return false;
                }
                number = number.substr(0, colon);
            }
            if (!parseColumn(number, table.sortColumn)) {
                error = u"--sort takes N or N:desc with a column N from 1.";
                return false;
            }
            // Set only after the column has parsed, so a direction other than 0 means that
            // sortColumn holds an index from 0. A later --sort replaces an earlier one, whereas
            // each --filter adds an entry.
            table.sortDirection = direction;
        } else {
            if (value != "0" && value != "1") {
                error = u"--header takes 0 or 1.";
                return false;
            }
            table.header = value == "1" ? 1 : 0;
        }
    }
    return true;
}

// Parsing happens without a model and can only ensure that columns start at 1. This upper check
// belongs between parseTableOptions and printTable, which hands the columns to the view without
// testing them.
bool checkTableColumns(const ITableModel& model, const TableOptions& options,
                       std::u16string& error) {
    const auto beyond = [&](int32_t column) { return column >= model.columnCount(); };
    for (const auto& filter : options.filters) {
        if (beyond(filter.first)) {
            // Adds 1 to show the number as the user typed it: in a table of three columns, `4=x`
            // is stored as index 3, fails 3 >= 3 and is reported as column 4.
            error = u"--filter: no column " + decimalText(filter.first + 1) + u" in the table.";
            return false;
        }
    }
    // The direction tells whether --sort was given; without it sortColumn is -1 and means nothing.
    if (options.sortDirection != 0 && beyond(options.sortColumn)) {
        error = u"--sort: no column " + decimalText(options.sortColumn + 1) + u" in the table.";
        return false;
    }
    return true;
}

// `headerRow` alone decides about the header here. options.header is not read, so the caller must
// have settled the -1 of a missing --header beforehand.
void printTable(const ITableModel& model, bool headerRow, const TableOptions& options) {
    RowView view(&model, headerRow);
    view.setCaseSensitive(getSetting(setting::FilterCaseSensitive) != 0);
    for (const auto& [column, text] : options.filters) {
        view.setFilterText(column, text);
    }
    if (options.sortDirection != 0) {
        view.setSort(options.sortColumn, options.sortDirection);
    }
    const int32_t columns = model.columnCount();
    OutputBuffer out;
    for (int32_t c = 0; c < columns; ++c) {
        // A tab goes before every cell but the first, so a row of n columns has n - 1 tabs and
        // none at its end.
        if (c > 0) {
            out.add(u'\t');
        }
        out.addEscaped(view.columnTitle(c));
    }
    out.add(u'\n');
    // Read after the filters and the sort are set, because `r` below counts the view's visible
    // rows, not the model's. With no visible row the output is the title line alone.
    const int32_t rows = view.visibleRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            if (c > 0) {
                out.add(u'\t');
            }
            out.addEscaped(view.visibleCellText(r, c));
        }
        out.add(u'\n');
    }
}

} // namespace mv::cli
