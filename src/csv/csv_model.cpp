// CsvModel: parsing into the record index, cell access through the field cache, the edit
// overlay and the writer that copies untouched records as read.
#include "csv/csv_model.h"

#include "csv/csv_dialect.h"
#include "csv/csv_simd.h"
#include "platform/pages.h"
#include "platform/slices.h"

#include <algorithm>
#include <numeric>

namespace mv {

namespace {

// Tables of a long file go to slices from this many entries on, and their storage is faulted
// in on slices from this many bytes on.
constexpr size_t SlicedEntries = size_t(1) << 18;
constexpr size_t SlicedBytes = SlicedEntries * sizeof(int32_t);

// Sizes `values` to `count` entries (their values unspecified) with their fresh pages faulted in
// on several threads first: the system takes faults one at a time per thread, and for a long
// table they cost more than writing it. A table that already has the room (an edit's rebuild)
// has its pages and is only resized.
void sizeFaultedIn(std::vector<int32_t>& values, size_t count) {
    values.clear();
    if (values.capacity() >= count) {
        values.resize(count);
        return;
    }
    values.reserve(count);
    // The vector's reserved storage, which resize then writes over.
    detail::touchPagesInSlices(values.data(), count * sizeof(int32_t), SlicedBytes);
    values.resize(count);
}

// Keeps the decoded text unchanged after parsing and lays everything else over it: an index of
// records, a row order, a column map and a table of cell edits. parse must run first; it scans the
// records, marks and hides comments, then builds the row and column tables. A shown row leads
// through shownRows_ and rowOrder_ to a record or an inserted row, and a shown column through
// columnMap_ to a physical one. Because edits never touch the text, serialize can copy unchanged
// records straight from it.
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

uint64_t editKey(uint32_t record, uint32_t column) {
    // The column takes the low 20 bits and must stay below 1048576, or it would run into the
    // record number. Record 3, column 5 gives 3 * 1048576 + 5 = 3145733; editsByRecord takes the
    // key apart again.
    return (uint64_t{record} << 20) | column;
}

// A rewritten line that would not read back as the same row is written again with its first
// cell quoted: one that starts like a comment ("#", "sep=", a lone ";" field) would become a
// comment and lose its cells; an empty one would vanish at the end of the text or merge with a
// lone CR before it into one line break.
bool needsQuotedFirstCell(const std::u16string& out, size_t lineStart, bool wroteCell) {
    return (wroteCell && out.size() == lineStart) ||
           isCommentLine(out, static_cast<uint32_t>(lineStart));
}

} // namespace

bool CsvModel::parse(std::u16string text, const CsvOptions& options) {
    clearForParse(std::move(text), options);
    delimiter_ =
        options.delimiter != 0 ? options.delimiter : detectDelimiter(text_, options.quoteChar);
    lineEnding_ = firstLineEnding(text_);
    const bool balanced = scanRecords();
    tableFromRecords();
    return balanced;
}

bool CsvModel::parseIndexed(std::u16string text, const CsvOptions& options, char16_t delimiter,
                            std::vector<CsvRecord> records, bool balanced) {
    clearForParse(std::move(text), options);
    delimiter_ = delimiter;
    lineEnding_ = firstLineEnding(text_);
    records_ = std::move(records);
    tableFromRecords();
    return balanced;
}

void CsvModel::tableFromRecords() {
    const uint32_t width = markPreamble();
    hideByCommentMode();
    countPhysicalColumns(width);
    resetRowsAndColumns();
}

void CsvModel::clearForParse(std::u16string text, const CsvOptions& options) {
    text_ = std::move(text);
    options_ = options;
    records_.clear();
    rowOrder_.clear();
    shownRows_.clear();
    insertedRows_.clear();
    cellEdits_.clear();
    editedRecords_.clear();
    deletedColumns_.clear();
    columnMap_.clear();
    physicalColumnCount_ = 0;
    hiddenCommentCount_ = 0;
    hiddenRecords_ = 0;
    modified_ = false;
    cache_ = FieldCache{};
}

std::u16string CsvModel::firstLineEnding(std::u16string_view text) {
    const size_t firstBreak = text.find_first_of(u"\r\n");
    if (firstBreak == std::u16string_view::npos) {
        // This ending is used by serialize only where the text supplies none, such as after an
        // inserted row; a text without any break gets CR LF.
        return u"\r\n";
    }
    if (text[firstBreak] == u'\n') {
        return u"\n";
    }
    // A CR directly followed by LF is one break; a CR alone is a break of its own.
    return firstBreak + 1 < text.size() && text[firstBreak + 1] == u'\n' ? u"\r\n" : u"\r";
}

bool CsvModel::scanRecords() {
    // Reserve the record index from the line breaks of the first megabyte, so that a large
    // file is indexed without the vector's repeated growth; capacity that stays unused is never
    // touched and so costs no memory.
    const std::u16string_view text16(text_);
    const size_t sample = std::min<size_t>(text16.size(), size_t{1} << 20);
    size_t breaks = static_cast<size_t>(std::count(text16.begin(), text16.begin() + sample, u'\n'));
    // CR is counted only when there is no LF, so a CR LF text is not counted twice.
    if (breaks == 0) {
        breaks = static_cast<size_t>(std::count(text16.begin(), text16.begin() + sample, u'\r'));
    }
    if (breaks > 0) {
        // Scales the sample to the whole text with 5% to spare: 20000 breaks in the first 1048576
        // units of a text ten times as long reserve about 210000 records. A wrong estimate costs
        // only memory or regrowth, not correctness.
        const double estimate = static_cast<double>(breaks) * 1.05 *
                                (static_cast<double>(text16.size()) / static_cast<double>(sample));
        records_.reserve(static_cast<size_t>(estimate) + 16);
    }
    return detail::scanCsvRecords(text16, delimiter_, options_.quoteChar, options_.commentsMode,
                                  records_);
}

uint32_t CsvModel::markPreamble() {
    // The table width comes from the first non-empty data records; whatever stands above the
    // first record of that width (a title, a preamble) is shown as a comment.
    const size_t samples = static_cast<size_t>(std::max(options_.maxColumnSamples, 0));
    const auto sampled = [](const CsvRecord& record) {
        return record.length > 0 && !record.isComment;
    };
    // The first pass takes the largest field count among the samples, the second finds the first
    // sample that has it. Field counts 1, 1, 4, 4 give width 4, and records 0 and 1 become
    // comments.
    uint32_t width = 0;
    size_t taken = 0;
    for (size_t i = 0; i < records_.size() && taken < samples; ++i) {
        if (sampled(records_[i])) {
            width = std::max(width, records_[i].fieldCount);
            ++taken;
        }
    }
    if (taken == 0) {
        return width;
    }
    taken = 0;
    for (size_t i = 0; i < records_.size() && taken < samples; ++i) {
        if (!sampled(records_[i])) {
            continue;
        }
        if (records_[i].fieldCount == width) {
            // Empty records above the table are marked as well, though they were not sampled.
            for (size_t k = 0; k < i; ++k) {
                records_[k].isComment = true;
            }
            break;
        }
        ++taken;
    }
    return width;
}

void CsvModel::hideByCommentMode() {
    hiddenRecords_ = 0;
    const uint32_t mode = options_.commentsMode;
    if (mode != 2 && mode != 3) {
        return;
    }
    for (CsvRecord& record : records_) {
        const bool hideable = record.isComment || record.length == 0;
        if (!hideable) {
            if (mode == 3) {
                break; // auto: only up to the first data record
            }
            continue;
        }
        record.hidden = true;
        ++hiddenRecords_;
        if (record.isComment) {
            ++hiddenCommentCount_;
        }
    }
}

void CsvModel::countPhysicalColumns(uint32_t width) {
    // The row tables that resetRowsAndColumns fills are reserved here, and their fresh pages are
    // faulted in by the same sliced job that counts the width: one start of the threads instead
    // of three, which on some systems (Wine) costs milliseconds each. A table that already has
    // the room has its pages.
    const size_t count = records_.size();
    const auto fresh = [count](std::vector<int32_t>& table, bool wanted) -> int32_t* {
        if (!wanted || table.capacity() >= count) {
            return nullptr;
        }
        table.clear();
        table.reserve(count);
        return table.data();
    };
    int32_t* const order = fresh(rowOrder_, true);
    int32_t* const shown = fresh(shownRows_, hiddenRecords_ == 0);
    const int32_t slices = detail::sliceCount(count, SlicedEntries);
    std::vector<uint32_t> widest(static_cast<size_t>(slices), width);
    detail::runSlices(slices, [&](int32_t slice) {
        const size_t share = count / static_cast<size_t>(slices);
        const size_t from = share * static_cast<size_t>(slice);
        const size_t to = slice + 1 == slices ? count : from + share;
        uint32_t columns = width;
        for (size_t i = from; i < to; ++i) {
            columns = std::max(columns, records_[i].fieldCount);
        }
        widest[static_cast<size_t>(slice)] = columns;
        // The tables' reserved storage, which their resize then writes over; one thread takes
        // its faults as it fills them.
        for (int32_t* table : {order, shown}) {
            if (table != nullptr && slices > 1) {
                detail::touchPages(table, from * sizeof(int32_t), to * sizeof(int32_t));
            }
        }
    });
    const uint32_t columns = *std::max_element(widest.begin(), widest.end());
    physicalColumnCount_ = static_cast<int32_t>(std::min<uint32_t>(columns, INT32_MAX));
}

void CsvModel::resetRowsAndColumns() {
    sizeFaultedIn(rowOrder_, records_.size());
    std::iota(rowOrder_.begin(), rowOrder_.end(), 0);
    deletedColumns_.assign(static_cast<size_t>(physicalColumnCount_), false);
    rebuildColumnMap();
    rebuildShownRows();
}

// Maps shown columns to physical ones: with four columns and physical column 1 deleted the map is
// {0, 2, 3}, so shown column 1 is physical column 2. It must be rebuilt whenever deletedColumns_
// changes.
void CsvModel::rebuildColumnMap() {
    columnMap_.clear();
    columnMap_.reserve(static_cast<size_t>(physicalColumnCount_));
    for (int32_t c = 0; c < physicalColumnCount_; ++c) {
        if (!deletedColumns_[static_cast<size_t>(c)]) {
            columnMap_.push_back(c);
        }
    }
}

void CsvModel::rebuildShownRows() {
    if (hiddenRecords_ == 0) {
        // Every row shows: no record needs to be looked at.
        sizeFaultedIn(shownRows_, rowOrder_.size());
        std::iota(shownRows_.begin(), shownRows_.end(), 0);
        return;
    }
    shownRows_.clear();
    shownRows_.reserve(rowOrder_.size());
    for (size_t i = 0; i < rowOrder_.size(); ++i) {
        const int32_t entry = rowOrder_[i];
        if (entry < 0 || !records_[static_cast<size_t>(entry)].hidden) {
            shownRows_.push_back(static_cast<int32_t>(i));
        }
    }
}

bool CsvModel::rowEntry(int32_t row, int32_t& entry) const {
    if (row < 0 || static_cast<size_t>(row) >= shownRows_.size()) {
        return false;
    }
    // Two steps: the shown row gives a position in rowOrder_, and that position gives the record
    // number or the negative id of an inserted row. A row out of range leaves `entry` untouched.
    entry = rowOrder_[static_cast<size_t>(shownRows_[static_cast<size_t>(row)])];
    return true;
}

bool CsvModel::physicalColumn(int32_t column, uint32_t& physical) const {
    if (column < 0 || static_cast<size_t>(column) >= columnMap_.size()) {
        return false;
    }
    physical = static_cast<uint32_t>(columnMap_[static_cast<size_t>(column)]);
    return true;
}

void CsvModel::startSplit(const CsvRecord& record, std::vector<Range>& ranges,
                          SplitState& state) const {
    ranges.clear();
    state = SplitState{record.start, record.start, 0, false};
    // Such a record is one field whatever delimiters it holds, so its split is complete at once.
    if (record.singleCell) {
        ranges.emplace_back(record.start, record.length);
        state.complete = true;
    }
}

// Extends `ranges` until index `needed` exists or the record ends, and saves in `state` where to
// go on. The ranges are raw: positions in the text with any quotes still included.
void CsvModel::continueSplit(const CsvRecord& record, std::vector<Range>& ranges, SplitState& state,
                             size_t needed) const {
    // The same quote parity as the record scan: a quote toggles quoting wherever it stands, so
    // a doubled quote inside a quoted field leaves it quoted.
    const detail::CsvClassifier classifier(delimiter_, options_.quoteChar);
    const char16_t* units = text_.data();
    const uint32_t end = record.start + record.length;
    uint32_t position = state.resume;
    uint32_t fieldStart = state.fieldStart;
    uint64_t carry = state.carry;
    while (position < end && ranges.size() <= needed) {
        const size_t valid = std::min<size_t>(detail::CsvBlockUnits, end - position);
        detail::CsvBlockMasks m = classifier.classify<false>(units + position, valid);
        // `carry` is all ones when the previous block ended inside quotes, which flips the parity
        // of this whole block.
        const uint64_t inside = detail::prefixParity(m.quote) ^ carry;
        // Quote bits are taken out too, so a delimiter equal to the quote character never splits.
        uint64_t delimiters = m.delimiter & ~m.quote & ~inside;
        // Fields past the one asked for wait for a later call; the block is classified again
        // then, which costs less than recording every field of a long record now.
        while (delimiters != 0 && ranges.size() <= needed) {
            const uint32_t at = position + static_cast<uint32_t>(detail::lowestBit(delimiters));
            delimiters &= delimiters - 1;
            ranges.emplace_back(fieldStart, at - fieldStart);
            fieldStart = at + 1;
        }
        if (delimiters != 0) {
            // Stopped inside the block: resume right after the last field found, where quoting
            // is known to be off.
            position = fieldStart;
            carry = 0;
            break;
        }
        // The bit of the last valid unit tells whether quoting is still open; it is spread over
        // the whole word for the next block's XOR.
        carry = (inside >> (valid - 1)) & 1 ? ~uint64_t{0} : 0;
        position += static_cast<uint32_t>(valid);
    }
    // The last field has no delimiter after it, so the record's end closes it. A record "a," thus
    // gives two fields, the second empty.
    if (position >= end && ranges.size() <= needed) {
        ranges.emplace_back(fieldStart, end - fieldStart);
        state.complete = true;
    }
    state.resume = position;
    state.fieldStart = fieldStart;
    state.carry = carry;
}

void CsvModel::splitRecord(const CsvRecord& record, std::vector<Range>& ranges) const {
    SplitState state;
    startSplit(record, ranges, state);
    if (!state.complete) {
        // With SIZE_MAX as the index the split never stops early and covers the whole record.
        continueSplit(record, ranges, state, SIZE_MAX);
    }
}

// The cache holds one record at a time. Asking for column 2 and then column 5 of a record resumes
// the split after the fields already found, while another record starts over and overwrites the
// returned vector. The result may be shorter than `needed`, so callers check its size.
const std::vector<CsvModel::Range>& CsvModel::fields(int32_t record, size_t needed,
                                                     FieldCache& cache) const {
    const CsvRecord& r = records_[static_cast<size_t>(record)];
    if (record != cache.record) {
        cache.record = record;
        startSplit(r, cache.fields, cache.split);
    }
    if (!cache.split.complete && cache.fields.size() <= needed) {
        continueSplit(r, cache.fields, cache.split, needed);
    }
    return cache.fields;
}

bool CsvModel::isQuotedRange(Range range) const {
    const char16_t quote = options_.quoteChar;
    // At least two units are required, so that a field of one quote character is not taken as both
    // its opening and its closing quote.
    return range.second >= 2 && text_[range.first] == quote &&
           text_[range.first + range.second - 1] == quote;
}

void CsvModel::appendUndoubled(Range range, std::u16string& out) const {
    const char16_t* units = text_.data() + range.first;
    const char16_t quote = options_.quoteChar;
    const uint32_t end = range.second - 1;
    for (uint32_t i = 1; i < end; ++i) {
        out += units[i];
        if (units[i] == quote && i + 1 < end && units[i + 1] == quote) {
            ++i;
        }
    }
}

std::u16string CsvModel::fieldText(Range range) const {
    if (isQuotedRange(range)) {
        std::u16string out;
        out.reserve(range.second - 2);
        appendUndoubled(range, out);
        return out;
    }
    return std::u16string(unquotedView(range));
}

// Blanks are trimmed only here, on unquoted fields, so those inside quotes survive. An all-blank
// field trims to an empty view.
std::u16string_view CsvModel::unquotedView(Range range) const {
    const char16_t* units = text_.data() + range.first;
    uint32_t begin = 0;
    uint32_t end = range.second;
    if (options_.trimValues) {
        while (begin < end && isBlank(units[begin])) {
            ++begin;
        }
        while (end > begin && isBlank(units[end - 1])) {
            --end;
        }
    }
    return std::u16string_view(units + begin, end - begin);
}

std::u16string_view CsvModel::fieldView(Range range, std::u16string& scratch) const {
    const char16_t* units = text_.data() + range.first;
    if (isQuotedRange(range)) {
        const std::u16string_view inner(units + 1, range.second - 2);
        if (inner.find(options_.quoteChar) == std::u16string_view::npos) {
            return inner;
        }
        // Into the scratch's own storage: a filter or a sort over millions of cells reads
        // through one scratch per thread, and a fresh string per such cell would make every
        // thread queue on the allocator's lock where the heap is shared (Windows).
        scratch.clear();
        appendUndoubled(range, scratch);
        return scratch;
    }
    return unquotedView(range);
}

// Returns 1 with `range` set when the field is found, 0 when the record ends before it, and -1
// when a quote or a single-cell record calls for the full split.
int CsvModel::quickField(const CsvRecord& record, uint32_t physical, Range& range) const {
    // With no quote up to the field's end every delimiter before it stands outside quotes, so
    // the fields are what the block split would find.
    if (record.singleCell) {
        return -1;
    }
    const char16_t* units = text_.data();
    const char16_t delimiter = delimiter_;
    const char16_t quote = options_.quoteChar;
    const uint32_t end = record.start + record.length;
    uint32_t position = record.start;
    uint32_t fieldStart = position;
    uint32_t field = 0;
#if MV_CSV_SSE2
    // 32 units a step: the first fields of a record usually lie within one step.
    const __m128i delimiters = _mm_set1_epi16(static_cast<short>(delimiter));
    const __m128i quotes = _mm_set1_epi16(static_cast<short>(quote));
    const auto masks = [&](const char16_t* at, uint32_t& q, uint32_t& d) {
        const __m128i* p = reinterpret_cast<const __m128i*>(at);
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i c = _mm_loadu_si128(p + 2);
        const __m128i e = _mm_loadu_si128(p + 3);
        const auto pack = [](__m128i low, __m128i high) {
            // Each comparison yields 0xFFFF or 0 per unit; packing with saturation narrows that to
            // a byte 0xFF or 0, and movemask takes one bit from each. Two registers so give 16
            // bits in text order.
            return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        };
        q = pack(_mm_cmpeq_epi16(a, quotes), _mm_cmpeq_epi16(b, quotes)) |
            pack(_mm_cmpeq_epi16(c, quotes), _mm_cmpeq_epi16(e, quotes)) << 16;
        d = pack(_mm_cmpeq_epi16(a, delimiters), _mm_cmpeq_epi16(b, delimiters)) |
            pack(_mm_cmpeq_epi16(c, delimiters), _mm_cmpeq_epi16(e, delimiters)) << 16;
    };
    // Only whole steps are loaded, so no read goes past the record's end.
    while (end - position >= 32) {
        uint32_t q = 0;
        uint32_t d = 0;
        masks(units + position, q, d);
        // A quote takes precedence over an equal delimiter.
        d &= ~q;
        while (d != 0) {
            const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(d));
            // Only quotes before this delimiter matter: with a quote at bit 5 and a delimiter at
            // bit 9, the mask 511 covers bit 5 and the quick way gives up. A quote after the
            // wanted field's end does no harm.
            if ((q & ((1u << bit) - 1)) != 0) {
                return -1;
            }
            const uint32_t at = position + bit;
            if (field == physical) {
                range = Range(fieldStart, at - fieldStart);
                return 1;
            }
            ++field;
            fieldStart = at + 1;
            d &= d - 1;
        }
        // The wanted field was not closed in this step, so the quote lies in or before it.
        if (q != 0) {
            return -1;
        }
        position += 32;
    }
#endif
    // Handles the remainder of fewer than 32 units, or the whole record when SSE2 is not compiled
    // in.
    for (; position < end; ++position) {
        const char16_t c = units[position];
        if (c == quote) {
            return -1;
        }
        if (c == delimiter) {
            if (field == physical) {
                range = Range(fieldStart, position - fieldStart);
                return 1;
            }
            ++field;
            fieldStart = position + 1;
        }
    }
    // The last field ends with the record instead of a delimiter.
    if (field == physical) {
        range = Range(fieldStart, end - fieldStart);
        return 1;
    }
    return 0;
}

std::u16string_view CsvModel::cellView(int32_t row, int32_t column, std::u16string& scratch) const {
    // Works on the model's one shared cache, so threads reading at the same time need the overload
    // with a cache of their own.
    return cellView(row, column, scratch, cache_);
}

std::u16string_view CsvModel::cellView(int32_t row, int32_t column, std::u16string& scratch,
                                       FieldCache& cache) const {
    int32_t entry = 0;
    uint32_t physical = 0;
    if (!rowEntry(row, entry) || !physicalColumn(column, physical)) {
        return {};
    }
    if (entry < 0) {
        // ~ turns the id back into an index: -1 is inserted row 0, -2 is row 1.
        const auto& cells = insertedRows_[static_cast<size_t>(~entry)];
        return physical < cells.size() ? std::u16string_view(cells[physical])
                                       : std::u16string_view();
    }
    if (hasEdits(entry)) {
        const auto edit = cellEdits_.find(editKey(static_cast<uint32_t>(entry), physical));
        if (edit != cellEdits_.end()) {
            // The view points into the stored edit, so changing that cell again invalidates it.
            return edit->second;
        }
    }
    Range range;
    const int quick = quickField(records_[static_cast<size_t>(entry)], physical, range);
    if (quick >= 0) {
        return quick == 1 ? fieldView(range, scratch) : std::u16string_view();
    }
    // Reached only when the quick search gave up; the cached split then serves further cells of
    // the same record.
    const auto& ranges = fields(entry, physical, cache);
    return physical < ranges.size() ? fieldView(ranges[physical], scratch) : std::u16string_view();
}

std::u16string CsvModel::cellText(int32_t row, int32_t column) const {
    int32_t entry = 0;
    uint32_t physical = 0;
    if (!rowEntry(row, entry) || !physicalColumn(column, physical)) {
        return {};
    }
    if (entry < 0) {
        const auto& cells = insertedRows_[static_cast<size_t>(~entry)];
        return physical < cells.size() ? cells[physical] : std::u16string();
    }
    if (hasEdits(entry)) {
        const auto edit = cellEdits_.find(editKey(static_cast<uint32_t>(entry), physical));
        if (edit != cellEdits_.end()) {
            return edit->second;
        }
    }
    // Takes the cached split directly, without the quick search, and so changes cache_ although
    // the method is const.
    const auto& ranges = fields(entry, physical, cache_);
    return physical < ranges.size() ? fieldText(ranges[physical]) : std::u16string();
}

bool CsvModel::isCommentRow(int32_t row) const {
    int32_t entry = 0;
    if (!rowEntry(row, entry) || entry < 0) {
        return false;
    }
    return records_[static_cast<size_t>(entry)].isComment;
}

bool CsvModel::isEditable(int32_t row, int32_t column) const {
    int32_t entry = 0;
    uint32_t physical = 0;
    if (!rowEntry(row, entry) || !physicalColumn(column, physical)) {
        return false;
    }
    if (entry < 0) {
        return true;
    }
    // Edits of records are keyed by editKey, which has room for a limited column number. Inserted
    // rows store their cells directly and need no such limit.
    return !records_[static_cast<size_t>(entry)].isComment && physical < EditableColumnLimit;
}

bool CsvModel::setCell(int32_t row, int32_t column, std::u16string_view value) {
    if (!isEditable(row, column)) {
        return false;
    }
    int32_t entry = 0;
    uint32_t physical = 0;
    // The results can be ignored, as isEditable has already checked both positions.
    rowEntry(row, entry);
    physicalColumn(column, physical);
    if (entry < 0) {
        auto& cells = insertedRows_[static_cast<size_t>(~entry)];
        if (cells.size() <= physical) {
            cells.resize(physical + 1);
        }
        if (cells[physical] != value) {
            cells[physical] = std::u16string(value);
            modified_ = true;
        }
        return true;
    }
    // Compared with the text as shown, so storing the same value again neither marks the model
    // modified nor causes the record to be rewritten. Changing "a" to "b" and back does keep an
    // edit holding "a".
    if (cellText(row, column) == value) {
        return true;
    }
    cellEdits_[editKey(static_cast<uint32_t>(entry), physical)] = std::u16string(value);
    if (editedRecords_.empty()) {
        editedRecords_.assign(records_.size(), false);
    }
    editedRecords_[static_cast<size_t>(entry)] = true;
    modified_ = true;
    return true;
}

bool CsvModel::insertRowBelow(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= shownRows_.size()) {
        return false;
    }
    // The position in rowOrder_, hidden records included: a hidden record that follows this row
    // ends up below the new one.
    const size_t position = static_cast<size_t>(shownRows_[static_cast<size_t>(row)]);
    // Sized by physical columns, deleted ones included, because cells are looked up by physical
    // number.
    insertedRows_.emplace_back(static_cast<size_t>(physicalColumnCount_));
    // The complement is negative even for index 0, which sets it apart from record 0.
    const int32_t id = ~static_cast<int32_t>(insertedRows_.size() - 1);
    rowOrder_.insert(rowOrder_.begin() + static_cast<std::ptrdiff_t>(position) + 1, id);
    rebuildShownRows();
    modified_ = true;
    return true;
}

bool CsvModel::deleteRow(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= shownRows_.size()) {
        return false;
    }
    const size_t position = static_cast<size_t>(shownRows_[static_cast<size_t>(row)]);
    // Only the entry in the order goes; the record, its edits and any inserted cells stay stored,
    // so the numbers held by other entries remain valid. serialize walks the order and so leaves
    // the row out.
    rowOrder_.erase(rowOrder_.begin() + static_cast<std::ptrdiff_t>(position));
    rebuildShownRows();
    modified_ = true;
    return true;
}

bool CsvModel::deleteColumn(int32_t column) {
    uint32_t physical = 0;
    if (!physicalColumn(column, physical)) {
        return false;
    }
    // Only a flag is set. Physical numbers do not shift, so the keys of existing edits still fit.
    deletedColumns_[physical] = true;
    rebuildColumnMap();
    modified_ = true;
    return true;
}

// Gives the record's place in the text as read, without its line break and without regard to
// edits. Inserted rows have no such place and return false.
bool CsvModel::recordSpan(int32_t row, uint32_t& start, uint32_t& length) const {
    int32_t entry = 0;
    if (!rowEntry(row, entry) || entry < 0) {
        return false;
    }
    const CsvRecord& record = records_[static_cast<size_t>(entry)];
    start = record.start;
    length = record.length;
    return true;
}

void CsvModel::appendQuoted(std::u16string& out, std::u16string_view value, bool force) const {
    const char16_t quote = options_.quoteChar;
    bool needed = force;
    if (!needed && !value.empty()) {
        // Blanks at either end are quoted because reading trims unquoted values when trimValues is
        // on.
        needed = isBlank(value.front()) || isBlank(value.back());
        for (size_t i = 0; i < value.size() && !needed; ++i) {
            const char16_t c = value[i];
            needed = c == delimiter_ || c == quote || c == u'\r' || c == u'\n';
        }
    }
    if (!needed) {
        out += value;
        return;
    }
    out += quote;
    for (const char16_t c : value) {
        out += c;
        // Inner quotes are doubled, the form fieldText undoes.
        if (c == quote) {
            out += quote;
        }
    }
    out += quote;
}

CsvModel::EditGroups CsvModel::editsByRecord() const {
    EditGroups edits;
    for (const auto& [key, value] : cellEdits_) {
        // The groups point at the strings inside cellEdits_ and are valid only while that map is
        // left alone.
        edits[static_cast<uint32_t>(key >> 20)].emplace_back(static_cast<uint32_t>(key & 0xFFFFF),
                                                             &value);
    }
    for (auto& [record, group] : edits) {
        // Sorted by column, as writeEditedRecord walks the edits alongside the fields and takes
        // the last one as the highest column.
        std::sort(group.begin(), group.end());
    }
    return edits;
}

bool CsvModel::isDeletedColumn(size_t column) const {
    return column < deletedColumns_.size() && deletedColumns_[column];
}

template <typename WriteCells>
void CsvModel::writeLine(std::u16string& out, const WriteCells& writeCells) const {
    // writeCells(quoteFirst) writes the cells and says whether it wrote any; a line that would
    // not read back as the same row is written again with its first cell quoted.
    const size_t lineStart = out.size();
    if (!needsQuotedFirstCell(out, lineStart, writeCells(false))) {
        return;
    }
    // The first attempt is thrown away and the cells are written anew, so `writeCells` must start
    // from fresh state on each call.
    out.resize(lineStart);
    writeCells(true);
}

void CsvModel::writeInsertedRow(std::u16string& out,
                                const std::vector<std::u16string>& cells) const {
    writeLine(out, [&](bool quoteFirst) {
        bool first = true;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (isDeletedColumn(c)) {
                continue;
            }
            if (!first) {
                out += delimiter_;
            }
            // Empty cells are written too: three of them give ",," with a comma as the delimiter.
            // A single empty cell writes nothing at first, and the second pass makes it a pair of
            // quotes.
            appendQuoted(out, cells[c], first && quoteFirst);
            first = false;
        }
        return !first;
    });
}

void CsvModel::writeEditedRecord(std::u16string& out, const CsvRecord& record,
                                 const RecordEdits* recordEdits, std::vector<Range>& ranges) const {
    splitRecord(record, ranges);
    size_t cellCount = ranges.size();
    if (recordEdits != nullptr) {
        // An edit past the record's last field lengthens it: fields a, b with x set in column 4
        // give five cells, written a,b,,,x.
        cellCount = std::max<size_t>(cellCount, size_t{recordEdits->back().first} + 1);
    }
    const std::u16string_view text16(text_);
    writeLine(out, [&](bool quoteFirst) {
        size_t nextEdit = 0;
        bool first = true;
        for (size_t c = 0; c < cellCount; ++c) {
            const std::u16string* edit = nullptr;
            if (recordEdits != nullptr && nextEdit < recordEdits->size() &&
                (*recordEdits)[nextEdit].first == c) {
                edit = (*recordEdits)[nextEdit].second;
                // Stepped on before the test for deleted columns; otherwise an edit in a deleted
                // column would block all later ones.
                ++nextEdit;
            }
            if (isDeletedColumn(c)) {
                continue;
            }
            if (!first) {
                out += delimiter_;
            }
            const bool force = first && quoteFirst;
            if (edit != nullptr) {
                // A field that was quoted when read stays quoted after its edit, even if the new
                // value would not need it.
                const bool wasQuoted = c < ranges.size() && isQuotedRange(ranges[c]);
                appendQuoted(out, *edit, wasQuoted || force);
            } else if (c < ranges.size()) {
                // An unedited field is copied with its quotes and blanks, so rewriting one cell
                // leaves its neighbours as they were.
                const std::u16string_view raw = text16.substr(ranges[c].first, ranges[c].second);
                if (force) {
                    appendQuoted(out, raw, true);
                } else {
                    out += raw;
                }
            }
            first = false;
        }
        return !first;
    });
}

std::u16string CsvModel::serialize() const {
    const EditGroups edits = editsByRecord();
    const bool anyDeleted =
        std::find(deletedColumns_.begin(), deletedColumns_.end(), true) != deletedColumns_.end();
    std::u16string out;
    out.reserve(text_.size() + 64);
    // The copy below would take the fresh pages' faults one by one; the string's reserved
    // storage means nothing until the copy writes over it.
    detail::touchPagesInSlices(out.data(), out.capacity() * sizeof(char16_t), SlicedBytes);
    std::vector<Range> ranges;
    const std::u16string_view text16(text_);
    // Records copied as read that follow each other in the text are copied as one run.
    size_t runStart = 0;
    size_t runEnd = 0;
    const auto flushRun = [&] {
        out.append(text16.data() + runStart, runEnd - runStart);
        runStart = runEnd = 0;
    };
    for (size_t i = 0; i < rowOrder_.size(); ++i) {
        const bool last = i + 1 == rowOrder_.size();
        const int32_t entry = rowOrder_[i];
        if (entry < 0) {
            flushRun();
            writeInsertedRow(out, insertedRows_[static_cast<size_t>(~entry)]);
            if (!last) {
                out += lineEnding_;
            }
            continue;
        }
        const CsvRecord& record = records_[static_cast<size_t>(entry)];
        const bool edited = hasEdits(entry);
        if (record.isComment || (!edited && !anyDeleted)) {
            // Copied as read, with its own line break.
            if (runEnd != record.start) {
                flushRun();
                runStart = record.start;
            }
            runEnd = size_t{record.start} + record.length + record.eolLength;
        } else {
            flushRun();
            const auto group = edited ? edits.find(static_cast<uint32_t>(entry)) : edits.end();
            writeEditedRecord(out, record, group == edits.end() ? nullptr : &group->second, ranges);
            out += text16.substr(record.start + record.length, record.eolLength);
        }
        if (record.eolLength == 0 && !last) {
            flushRun();
            out += lineEnding_;
        }
    }
    flushRun();
    return out;
}

namespace {

// Each reader splits records through a field cache of its own, so readers on several threads
// share only the model they read.
class CsvCellReader final : public ICellReader {
public:
    explicit CsvCellReader(const CsvModel& model) : model_(model) {}
    std::u16string_view cellView(int32_t row, int32_t column, std::u16string& scratch) override {
        return model_.cellView(row, column, scratch, cache_);
    }

private:
    // A reference only: the model must outlive the reader and must not be edited while others read
    // it.
    const CsvModel& model_;
    // Ranges stay tied to the text they were split from, so a new reader is needed after the model
    // parses again.
    CsvModel::FieldCache cache_;
};

} // namespace

std::unique_ptr<ICellReader> CsvModel::cellReader() const {
    return std::make_unique<CsvCellReader>(*this);
}

} // namespace mv
