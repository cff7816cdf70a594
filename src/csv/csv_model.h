// CsvModel: a delimited file as its decoded text, a record index and an edit overlay.
#pragma once

#include "text/file_io.h"
#include "text/table_model.h"
#include "text/text_encoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mv {

// The inputs of a parse.
// The comment modes (the setting `skip-comments`): comment lines are parsed as records, kept
// whole in one cell, hidden, or hidden only when the file starts with them.
namespace comments {
constexpr uint32_t Parse = 0;
constexpr uint32_t NoParse = 1;
constexpr uint32_t Hide = 2;
constexpr uint32_t Auto = 3;
} // namespace comments

struct CsvOptions {
    char16_t delimiter = 0; // 0 = detect
    char16_t quoteChar = u'"';
    uint32_t commentsMode = 0;       // 0 parse, 1 no parse, 2 hide, 3 auto
    bool trimValues = true;          // trim spaces and tabs around unquoted fields
    int32_t maxColumnSamples = 1000; // records sampled for the table width; below 0 counts as 0
};

// One physical record of the text (16 bytes; one per record of a file of any size).
struct CsvRecord {
    uint32_t start = 0;
    uint32_t length = 0;     // without the line break
    uint8_t eolLength = 0;   // 0, 1 (CR or LF) or 2 (CR LF)
    bool isComment = false;  // a comment line, or a line before the first full-width record
    bool hidden = false;     // hidden by the comment mode; not a model row
    bool singleCell = false; // the whole line is one cell (comment mode "no parse")
    uint32_t fieldCount = 0; // delimiters outside quotes plus one
};
static_assert(sizeof(CsvRecord) == 16, "a record index entry must stay 16 bytes");

class CsvModel final : public ITableModel {
public:
    // Edits are keyed by (record << 20 | physical column); columns at or above this cannot be
    // keyed without colliding, so they are read-only.
    static constexpr uint32_t EditableColumnLimit = 1u << 20;

    CsvModel() = default;
    ~CsvModel() override = default;

    // ITableModel
    int32_t rowCount() const override { return static_cast<int32_t>(shownRows_.size()); }
    int32_t columnCount() const override { return static_cast<int32_t>(columnMap_.size()); }
    std::u16string cellText(int32_t row, int32_t column) const override;
    bool isCommentRow(int32_t row) const override;
    bool isEditable(int32_t row, int32_t column) const override;
    std::unique_ptr<ICellReader> cellReader() const override;

    // The cell's text without a copy where it can be: a view into the file text or an edit,
    // or into `scratch` when quotes had to be undoubled. Valid until the model or `scratch`
    // changes; the same text as cellText.
    std::u16string_view cellView(int32_t row, int32_t column, std::u16string& scratch) const;

    // Takes the text over and indexes it; false when the text ends inside a quoted field (the
    // records up to there are kept). Replaces everything the model held.
    bool parse(std::u16string text, const CsvOptions& options);
    // parse for a text whose records were found as it was read (detail::CsvReadIndex), with
    // the delimiter that decided them and whether the text ended outside quotes.
    bool parseIndexed(std::u16string text, const CsvOptions& options, char16_t delimiter,
                      std::vector<CsvRecord> records, bool balanced);

    bool setCell(int32_t row, int32_t column, std::u16string_view value);
    bool insertRowBelow(int32_t row);
    bool deleteRow(int32_t row);
    bool deleteColumn(int32_t column);
    // The text span of a file row, without its line break; false for inserted rows.
    bool recordSpan(int32_t row, uint32_t& start, uint32_t& length) const;

    // The file text with the overlay applied; untouched records are copied as read.
    std::u16string serialize() const;
    // serialize, encoded with the model's encoding and written through a temporary file.
    bool saveCsv(std::u16string_view path) const;

    char16_t delimiter() const { return delimiter_; }
    const TextEncoding& encoding() const { return encoding_; }
    void setEncoding(const TextEncoding& encoding) { encoding_ = encoding; }
    int32_t hiddenCommentCount() const { return hiddenCommentCount_; }
    bool modified() const { return modified_; }
    const CsvOptions& options() const { return options_; }
    const std::u16string& text() const { return text_; }
    const std::vector<CsvRecord>& records() const { return records_; }
    int32_t physicalColumnCount() const { return physicalColumnCount_; }
    const std::u16string& lineEnding() const { return lineEnding_; }

private:
    using Range = std::pair<uint32_t, uint32_t>; // start, length

    // The row behind a model row: a record index (>= 0) or ~index into insertedRows_; false
    // when the row is out of range.
    bool rowEntry(int32_t row, int32_t& entry) const;
    bool physicalColumn(int32_t column, uint32_t& physical) const;
    // Where a split of one record stopped: fields are found block by block and only as far as
    // asked for, so a cell near the start of a long record does not split all of it.
    struct SplitState {
        uint32_t resume = 0;     // the next unit to classify
        uint32_t fieldStart = 0; // the start of the field that is still open
        uint64_t carry = 0;      // all ones while inside quotes at `resume`
        bool complete = false;
    };

public:
    // One record's split, kept between cell reads. The model keeps one for its own reads; code
    // that reads cells on several threads at once gives each thread its own (the model must not
    // change meanwhile).
    struct FieldCache {
        int32_t record = -1;
        std::vector<Range> fields;
        SplitState split;
    };
    std::u16string_view cellView(int32_t row, int32_t column, std::u16string& scratch,
                                 FieldCache& cache) const;

private:
    // The field ranges of one record up to at least field `needed` (or all it has), through the
    // one-record cache.
    const std::vector<Range>& fields(int32_t record, size_t needed, FieldCache& cache) const;
    void startSplit(const CsvRecord& record, std::vector<Range>& ranges, SplitState& state) const;
    void continueSplit(const CsvRecord& record, std::vector<Range>& ranges, SplitState& state,
                       size_t needed) const;
    void splitRecord(const CsvRecord& record, std::vector<Range>& ranges) const;
    // The inside of a quoted field with its doubled quotes made single, appended to `out`.
    void appendUndoubled(Range range, std::u16string& out) const;
    std::u16string fieldText(Range range) const;
    std::u16string_view fieldView(Range range, std::u16string& scratch) const;
    // An unquoted field as it reads: trimmed of blanks when trimValues is set.
    std::u16string_view unquotedView(Range range) const;
    // One field of a record found by a plain scan from its start, for a record without quotes up
    // to the field's end: 1 found, 0 the record has fewer fields, -1 a quote came first.
    int quickField(const CsvRecord& record, uint32_t physical, Range& range) const;
    bool isQuotedRange(Range range) const;
    bool hasEdits(int32_t record) const {
        return !editedRecords_.empty() && editedRecords_[static_cast<size_t>(record)];
    }
    void appendQuoted(std::u16string& out, std::u16string_view value, bool force) const;
    void rebuildColumnMap();
    void rebuildShownRows();

    // The steps of a parse, in order.
    void clearForParse(std::u16string text, const CsvOptions& options);
    static std::u16string firstLineEnding(std::u16string_view text);
    bool scanRecords();      // false when the text ends inside a quoted field
    uint32_t markPreamble(); // the sampled width; the lines above its first record are comments
    void hideByCommentMode();
    void countPhysicalColumns(uint32_t width);
    void resetRowsAndColumns();
    void tableFromRecords(); // the four steps above, after the records are indexed

    // The steps of serialize: the edits of each record by column, and the writers of one row.
    using RecordEdits = std::vector<std::pair<uint32_t, const std::u16string*>>;
    using EditGroups = std::unordered_map<uint32_t, RecordEdits>;
    EditGroups editsByRecord() const;
    bool isDeletedColumn(size_t column) const;
    template <typename WriteCells>
    void writeLine(std::u16string& out, const WriteCells& writeCells) const;
    void writeInsertedRow(std::u16string& out, const std::vector<std::u16string>& cells) const;
    // The record's cells with their edits, without its line break.
    void writeEditedRecord(std::u16string& out, const CsvRecord& record,
                           const RecordEdits* recordEdits, std::vector<Range>& ranges) const;

    std::u16string text_;
    CsvOptions options_;
    char16_t delimiter_ = u',';
    TextEncoding encoding_{u"UTF-8", false, 0};
    std::u16string lineEnding_ = u"\r\n";
    std::vector<CsvRecord> records_;
    std::vector<int32_t> rowOrder_;
    std::vector<int32_t> shownRows_;
    std::vector<std::vector<std::u16string>> insertedRows_;
    std::unordered_map<uint64_t, std::u16string> cellEdits_;
    // One flag per record with an entry in cellEdits_ (empty before the first edit), so that
    // reading the cells of all other records costs no lookup.
    std::vector<bool> editedRecords_;
    std::vector<bool> deletedColumns_;
    std::vector<int32_t> columnMap_;
    int32_t physicalColumnCount_ = 0;
    int32_t hiddenCommentCount_ = 0;
    size_t hiddenRecords_ = 0; // hidden by the comment mode, comments or not
    bool modified_ = false;
    mutable FieldCache cache_;
};

// Reads, decodes and parses a delimited file. On failure returns null with the reader's
// sentence or "The file could not be parsed (unbalanced quotes)." in `error`. Running out of
// memory throws; the loader (doc/loader.h) makes that a failed load. A large UTF-8 file read on
// several threads is indexed on them as it is decoded.
std::unique_ptr<CsvModel> loadCsvDocument(std::u16string_view path, int64_t sizeLimit,
                                          const CsvOptions& options,
                                          const DecodeOptions& decodeOptions,
                                          std::u16string& error);

namespace detail {
// loadCsvDocument with the reader's threads (0: its own choice) and part sizes given, for tests;
// `indexedAlong` tells whether the records were found as the file was read.
std::unique_ptr<CsvModel> loadCsvDocument(std::u16string_view path, int64_t sizeLimit,
                                          const CsvOptions& options,
                                          const DecodeOptions& decodeOptions, std::u16string& error,
                                          unsigned threads, PartSizes sizes, bool* indexedAlong);
// The record scan of one parse over `text`: appends one record per physical record and returns
// false when the text ends inside a quoted field. Exposed for the benchmark.
bool scanCsvRecords(std::u16string_view text, char16_t delimiter, char16_t quoteChar,
                    uint32_t commentsMode, std::vector<CsvRecord>& records);
// The same scan in rounds of at most `slices` slices of about `sliceUnits` units, cut after
// line feeds, each slice on a thread of its own, with the same records and result.
// scanCsvRecords takes it with one slice per ParallelScanUnits units of text, up to the thread
// budget, and slices of RoundSliceUnits.
bool scanCsvRecordsSliced(std::u16string_view text, char16_t delimiter, char16_t quoteChar,
                          uint32_t commentsMode, unsigned slices, size_t sliceUnits,
                          std::vector<CsvRecord>& records);
constexpr size_t ParallelScanUnits = size_t(1) << 20;
constexpr size_t RoundSliceUnits = size_t(4) << 20;
} // namespace detail

} // namespace mv
