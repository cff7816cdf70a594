// Fuzz target of the CSV parser: random options and text; the record index must match a plain
// scan, the unedited writer must give the text back, cell access must stay in range (cell views
// agreeing with cell texts), and an edited cell must read back after a save.
#include "csv/csv_dialect.h"
#include "csv/csv_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The record scan written the simple way, one unit at a time.
std::vector<mv::CsvRecord> plainScan(const std::u16string& text, char16_t delimiter, char16_t quote,
                                     uint32_t mode) {
    // A text that ends in a line break gives no empty record after it, and an empty text gives no
    // records at all.
    std::vector<mv::CsvRecord> records;
    size_t p = 0;
    while (p < text.size()) {
        mv::CsvRecord r;
        r.start = static_cast<uint32_t>(p);
        const bool comment = mv::isCommentLine(text, static_cast<uint32_t>(p));
        // In the modes other than 0 a comment line is taken raw: quotes and delimiters in it mean
        // nothing, so it ends at the first line break and counts as one field.
        const bool raw = comment && mode != 0;
        bool inQuotes = false;
        uint32_t fields = 1;
        for (; p < text.size(); ++p) {
            const char16_t c = text[p];
            // A line break between quotes belongs to the record, so a quote that is never closed
            // takes in the rest of the text.
            if (!(inQuotes && !raw) && (c == u'\r' || c == u'\n')) {
                break;
            }
            if (raw) {
                continue;
            }
            // The quote is tested before the delimiter because the options can make them the same
            // character; the quote then wins and the record stays one field.
            if (c == quote) {
                // A doubled quote between quotes is stepped over as a pair and leaves the state
                // alone: in "a""b",c only the comma outside the quotes counts, which gives 2
                // fields.
                if (inQuotes && p + 1 < text.size() && text[p + 1] == quote) {
                    ++p;
                } else {
                    inQuotes = !inQuotes;
                }
            } else if (!inQuotes && c == delimiter) {
                ++fields;
            }
        }
        // The length leaves out the line break, which is kept apart in eolLength. For a, CR, LF, b
        // the first record has start 0, length 1 and eolLength 2, and the next one starts at 3.
        r.length = static_cast<uint32_t>(p - r.start);
        if (p < text.size()) {
            r.eolLength = text[p] == u'\r' && p + 1 < text.size() && text[p + 1] == u'\n' ? 2 : 1;
            p += r.eolLength;
        }
        r.fieldCount = raw ? 1 : fields;
        records.push_back(r);
    }
    return records;
}

// The fields of one record split the simple way, and their texts.
std::vector<std::u16string> plainCells(const std::u16string& text, const mv::CsvRecord& record,
                                       char16_t delimiter, const mv::CsvOptions& options) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const uint32_t end = record.start + record.length;
    uint32_t fieldStart = record.start;
    bool inQuotes = false;
    for (uint32_t i = record.start; i < end; ++i) {
        if (text[i] == options.quoteChar) {
            // The look-ahead stops at the end of the record, so the line break and the next record
            // are never read as part of a field.
            if (inQuotes && i + 1 < end && text[i + 1] == options.quoteChar) {
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (!inQuotes && text[i] == delimiter) {
            ranges.emplace_back(fieldStart, i - fieldStart);
            fieldStart = i + 1;
        }
    }
    // The last field has no delimiter behind it and is added here, so even an empty record has one
    // cell.
    ranges.emplace_back(fieldStart, end - fieldStart);
    std::vector<std::u16string> cells;
    for (const auto& [start, length] : ranges) {
        std::u16string_view raw(text.data() + start, length);
        // A field is unquoted only when it both begins and ends with a quote; the length test
        // keeps a lone quote from serving as both.
        if (length >= 2 && raw.front() == options.quoteChar && raw.back() == options.quoteChar) {
            std::u16string cell;
            for (size_t i = 1; i + 1 < raw.size(); ++i) {
                cell += raw[i];
                // A doubled quote yields one. The bound on i + 2 keeps the closing quote from
                // being taken as the second of a pair: "a""b" has 6 units, the pair at 2 and 3
                // passes, and the cell is a"b.
                if (raw[i] == options.quoteChar && i + 2 < raw.size() &&
                    raw[i + 1] == options.quoteChar) {
                    ++i;
                }
            }
            cells.push_back(cell);
            continue;
        }
        // Only fields not wholly in quotes are trimmed. A blank before the opening quote makes a
        // field such a one, so it loses the blank but keeps its quotes.
        while (options.trimValues && !raw.empty() &&
               (raw.front() == u' ' || raw.front() == u'\t')) {
            raw.remove_prefix(1);
        }
        while (options.trimValues && !raw.empty() && (raw.back() == u' ' || raw.back() == u'\t')) {
            raw.remove_suffix(1);
        }
        cells.emplace_back(raw);
    }
    return cells;
}

// Aborts instead of using assert, so the checks also work in builds that define NDEBUG.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint8_t flags = data[0];
    const uint8_t pick = data[1];
    const uint8_t editSeed = data[2];
    data += 3;
    size -= 3;

    static const char16_t delimiters[] = {0, u',', u';', u'\t', u'|', u':', u'"', u'\n'};
    static const char16_t quotes[] = {u'"', u'\'', u'#', u','};
    mv::CsvOptions options;
    // The masks match the table sizes, so no index can run over. A pick of 10 gives delimiter
    // entry 2, the semicolon, and quote entry 1, the apostrophe.
    options.delimiter = delimiters[pick & 7];
    options.quoteChar = quotes[(pick >> 3) & 3];
    options.commentsMode = (flags >> 1) & 3;
    options.trimValues = (flags & 0x08) != 0;
    options.maxColumnSamples = (flags & 0x10) != 0 ? 2 : 1000;

    // Either UTF-16 units as given, or bytes mapped onto the characters the parser cares about.
    std::u16string text;
    if ((flags & 1) != 0) {
        // Each pair is read low byte first; an odd last byte is dropped.
        for (size_t i = 0; i + 1 < size; i += 2) {
            text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        }
    } else {
        static const char16_t alphabet[] = {u'a',  u'b', u' ',  u',', u';', u'"', u'\'', u'\r',
                                            u'\n', u'#', u'\t', u'|', u':', u's', u'=',  u'e'};
        for (size_t i = 0; i < size; ++i) {
            // The low four bits choose the character, so 0x15 gives entry 5, the double quote;
            // bytes from 0xF0 up become the units U+00F0 to U+00FF.
            text += data[i] < 0xF0 ? alphabet[data[i] & 15] : static_cast<char16_t>(data[i]);
        }
    }

    mv::CsvModel model;
    const bool balanced = model.parse(text, options);
    // Read after the parse, since the option may be 0; the reference scans need the delimiter the
    // model really uses.
    const char16_t delimiter = model.delimiter();
    const auto expected = plainScan(text, delimiter, options.quoteChar, options.commentsMode);
    const auto& records = model.records();
    check(records.size() == expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        check(records[i].start == expected[i].start && records[i].length == expected[i].length &&
              records[i].eolLength == expected[i].eolLength);
        // Records marked singleCell are exempt from the field count; their bounds must still
        // match.
        check(records[i].singleCell || records[i].fieldCount == expected[i].fieldCount);
    }
    check(model.serialize() == text);
    // The sliced scan, with slices small enough to cut the input's lines.
    for (const unsigned slices : {2u, 3u + editSeed % 13}) {
        std::vector<mv::CsvRecord> sliced;
        const bool slicedBalanced =
            mv::detail::scanCsvRecordsSliced(text, delimiter, options.quoteChar,
                                             options.commentsMode, slices, 1 + pick % 50, sliced);
        check(slicedBalanced == balanced && sliced.size() == expected.size());
        for (size_t i = 0; i < sliced.size(); ++i) {
            check(sliced[i].start == expected[i].start && sliced[i].length == expected[i].length &&
                  sliced[i].eolLength == expected[i].eolLength &&
                  (sliced[i].singleCell || sliced[i].fieldCount == expected[i].fieldCount));
        }
    }

    const int32_t rows = model.rowCount();
    const int32_t columns = model.columnCount();
    // Rows and columns run from -1 to one past the last, so indexes just outside the table are
    // asked for too; the limit of 64 keeps each run short.
    for (int32_t r = -1; r <= rows && r < 64; ++r) {
        for (int32_t c = -1; c <= columns && c < 64; ++c) {
            const std::u16string cell = model.cellText(r, c);
            check(cell.size() <= text.size());
            std::u16string scratch;
            check(model.cellView(r, c, scratch) == cell);
            (void)model.isEditable(r, c);
        }
        (void)model.isCommentRow(r);
        uint32_t start = 0;
        uint32_t length = 0;
        if (model.recordSpan(r, start, length)) {
            // Added in 64 bits, so that a large start and length cannot wrap around and pass.
            check(uint64_t{start} + length <= text.size());
        }
    }

    // In mode 0 every record is a row: its cells, asked for last column first so that the
    // lazy split is resumed, match the simple split.
    if (options.commentsMode == 0) {
        for (int32_t r = 0; r < rows && r < 64; ++r) {
            const mv::CsvRecord& record = records[static_cast<size_t>(r)];
            const auto plain = plainCells(text, record, delimiter, options);
            for (int32_t c = std::min(columns, 64) - 1; c >= 0; --c) {
                const size_t k = static_cast<size_t>(c);
                // A record with fewer fields than the table has columns must read as empty text in
                // the missing ones.
                check(model.cellText(r, c) == (k < plain.size() ? plain[k] : std::u16string()));
            }
            for (int32_t c = 0; c < columns && c < 64; ++c) {
                const size_t k = static_cast<size_t>(c);
                check(model.cellText(r, c) == (k < plain.size() ? plain[k] : std::u16string()));
            }
        }
    }

    // Edits in the plain dialect: the edited cell reads back after writing and parsing again.
    const bool plainDialect = options.quoteChar == u'"' && delimiter != u'"' &&
                              delimiter != u'\n' && delimiter != u'\r' && delimiter != u'#';
    // Besides the dialect, this rules out zero rows or columns, by which the remainders below
    // would divide.
    if (!balanced || !plainDialect || rows == 0 || columns == 0 || options.commentsMode != 0) {
        return 0;
    }
    // One seed picks all three: with 100, 3 rows and 4 columns, the row is 1, the column 14 % 4 =
    // 2 and the value entry 1.
    const int32_t row = editSeed % rows;
    const int32_t column = (editSeed / 7) % columns;
    // Mostly texts that are easily misread once written: a comment mark, a leading blank, a quote,
    // delimiters, nothing, a separator line and a line break.
    static const char16_t* values[] = {u"#x",    u" a", u"\"",     u"a,b;c", u"",
                                       u"sep=,", u";",  u"x\r\ny", u"plain"};
    const std::u16string value = values[editSeed % 9];
    // Here the structural edits are only run in sequence and written out; no result is compared.
    if ((editSeed & 0x80) != 0) {
        model.insertRowBelow(row);
        model.setCell(row + 1, column, value);
        model.deleteRow(row);
        // Takes the column after the edited one, wrapping to 0 from the last; with a single column
        // it passes an index one past the end.
        model.deleteColumn(columns > 1 ? (column + 1) % columns : columns);
        (void)model.serialize();
        return 0;
    }
    // The model may refuse the edit, and then there is nothing to read back.
    if (!model.setCell(row, column, value)) {
        return 0;
    }
    mv::CsvOptions again = options;
    // The delimiter is fixed for the second parse, because the new value could otherwise sway
    // which one is chosen.
    again.delimiter = delimiter;
    mv::CsvModel reread;
    check(reread.parse(model.serialize(), again));
    check(reread.cellText(row, column) == value);
    return 0;
}
