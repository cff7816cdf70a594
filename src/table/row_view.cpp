// RowView: filter parsing and testing, the locale-free number test and the stable sort.
#include "table/row_view.h"

#include "platform/platform.h"
#include "text/plain_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <numeric>
#include <thread>

namespace mv {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// from_chars reports a value beyond the range of double instead of rounding it; the decimal
// conversion of such a text is an infinity or a zero of the same sign.
double outOfRangeValue(std::u16string_view number) {
    size_t i = 0;
    bool negative = false;
    if (number[i] == u'+' || number[i] == u'-') {
        negative = number[i] == u'-';
        ++i;
    }
    int64_t magnitude = 0; // decimal exponent of the first significant digit
    bool seenPoint = false;
    bool significant = false;
    for (; i < number.size() && number[i] != u'e' && number[i] != u'E'; ++i) {
        if (number[i] == u'.') {
            seenPoint = true;
        } else if (!significant && number[i] == u'0') {
            if (seenPoint) {
                --magnitude;
            }
        } else if (!significant) {
            significant = true;
            if (seenPoint) {
                --magnitude;
            }
        } else if (!seenPoint) {
            ++magnitude;
        }
    }
    int64_t exponent = 0;
    if (i < number.size()) {
        ++i;
        bool negativeExponent = false;
        if (number[i] == u'+' || number[i] == u'-') {
            negativeExponent = number[i] == u'-';
            ++i;
        }
        for (; i < number.size(); ++i) {
            if (exponent < 1000000000) {
                exponent = exponent * 10 + (number[i] - u'0');
            }
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    const double value = magnitude + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

} // namespace

bool parseNumber(std::u16string_view text, double& value) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        return false;
    }
    size_t i = begin;
    if (text[i] == u'+' || text[i] == u'-') {
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < end; ++i) {
        const char16_t c = text[i];
        if (isDigit(c)) {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) {
        return false;
    }
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            ++i;
        }
        if (i == end || !isDigit(text[i])) {
            return false;
        }
        while (i < end && isDigit(text[i])) {
            ++i;
        }
    }
    if (i != end) {
        return false;
    }

    // Everything is ASCII now; from_chars takes no "+" sign.
    const std::u16string_view number = text.substr(begin, end - begin);
    const size_t skip = number[0] == u'+' ? 1 : 0;
    char small[64];
    std::string large;
    char* buffer = small;
    const size_t length = number.size() - skip;
    if (length > sizeof small) {
        large.resize(length);
        buffer = large.data();
    }
    for (size_t k = 0; k < length; ++k) {
        buffer[k] = static_cast<char>(number[skip + k]);
    }
    double parsed = 0;
    const auto result = std::from_chars(buffer, buffer + length, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        parsed = outOfRangeValue(number);
    } else if (result.ec != std::errc() || result.ptr != buffer + length) {
        return false;
    }
    value = parsed;
    return true;
}

ColumnFilter parseColumnFilter(std::u16string_view filterText, bool caseSensitive) {
    ColumnFilter filter;
    if (filterText.empty()) {
        return filter;
    }
    std::u16string text =
        caseSensitive ? std::u16string(filterText) : platform::toLower(filterText);
    const char16_t first = text[0];
    if (text.size() >= 2 && (first == u'=' || first == u'!' || first == u'<' || first == u'>')) {
        filter.op = first;
        filter.operand = text.substr(1);
        if (first == u'<' || first == u'>') {
            double number = 0;
            filter.hasNumber = parseNumber(filter.operand, number);
            filter.number = filter.hasNumber ? number : 0;
        }
    } else {
        filter.operand = std::move(text);
    }
    return filter;
}

namespace detail {

namespace {

// The test of a cell that is already lower-cased where the filter asks for it.
bool passesPrepared(std::u16string_view cell, const ColumnFilter& filter) {
    if (filter.hasNumber) {
        double value = 0;
        if (parseNumber(cell, value)) {
            return filter.op == u'<' ? value < filter.number : value > filter.number;
        }
    }
    const std::u16string_view operand(filter.operand);
    switch (filter.op) {
    case u'!':
        return cell.find(operand) == std::u16string_view::npos;
    case u'<':
        return cell.compare(operand) < 0;
    case u'=':
        return cell == operand;
    case u'>':
        return cell.compare(operand) > 0;
    default:
        return cell.find(operand) != std::u16string_view::npos;
    }
}

} // namespace

namespace {

// What the platform's lower-casing makes of each ASCII unit, taken from it once; empty when
// some ASCII unit would become a unit beyond ASCII (then every cell goes the general way).
struct AsciiLower {
    char16_t units[128] = {};
    bool usable = true;

    AsciiLower() {
        for (char16_t c = 0; c < 128; ++c) {
            units[c] = c;
        }
        platform::lowerInPlace(units, 128);
        for (const char16_t c : units) {
            usable = usable && c < 0x80;
        }
    }
};

// Lower-cases an ASCII cell into `out` through the table (the units are independent, so this
// is what the platform would give); false, with `out` undefined, when the cell has a unit beyond
// ASCII.
const AsciiLower& asciiLowerTable();

bool lowerAscii(std::u16string_view cell, std::u16string& out) {
    const AsciiLower& table = asciiLowerTable();
    if (!table.usable) {
        return false;
    }
    out.resize(cell.size());
    char16_t* units = out.data();
    char16_t seen = 0;
    for (size_t i = 0; i < cell.size(); ++i) {
        const char16_t c = cell[i];
        seen |= c;
        units[i] = table.units[c & 0x7F];
    }
    return seen < 0x80;
}

const AsciiLower& asciiLowerTable() {
    static const AsciiLower table;
    return table;
}

// Whether the lower-cased cell contains the (lower-cased, non-empty) needle, found without
// lower-casing the cell: 1 or 0, or -1 when a unit beyond ASCII came before the answer (such a
// unit may lower-case to an ASCII one, so only the general test can tell).
int containsAsciiNoCase(std::u16string_view cell, std::u16string_view needle) {
    const AsciiLower& table = asciiLowerTable();
    if (!table.usable) {
        return -1;
    }
    const size_t n = cell.size();
    const size_t m = needle.size();
    if (m > n) {
        return 0; // lower-casing keeps the length
    }
    const char16_t first = needle[0];
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = cell[i];
        if (c >= 0x80) {
            return -1;
        }
        if (table.units[c] != first || i + m > n) {
            continue;
        }
        size_t j = 1;
        while (j < m && cell[i + j] < 0x80 && table.units[cell[i + j]] == needle[j]) {
            ++j;
        }
        if (j == m) {
            return 1;
        }
    }
    return 0;
}

} // namespace

bool passesFilter(std::u16string_view cell, const ColumnFilter& filter, bool caseSensitive,
                  std::u16string& scratch) {
    if (!filter.isActive()) {
        return true;
    }
    if (!caseSensitive && (filter.op == 0 || filter.op == u'!')) {
        const int found = containsAsciiNoCase(cell, filter.operand);
        if (found >= 0) {
            return (found == 1) == (filter.op == 0);
        }
    }
    if (!caseSensitive) {
        if (!lowerAscii(cell, scratch)) {
            scratch.assign(cell.data(), cell.size());
            platform::lowerInPlace(scratch.data(), scratch.size());
        }
        cell = scratch;
    }
    return passesPrepared(cell, filter);
}

CellTester::CellTester(const ColumnFilter& filter, bool caseSensitive)
    : filter_(&filter), caseSensitive_(caseSensitive) {
    const AsciiLower& table = asciiLowerTable();
    const size_t m = filter.operand.size();
    if (caseSensitive || !table.usable || (filter.op != 0 && filter.op != u'!') || m == 0 ||
        m > 64) {
        return;
    }
    bitParallel_ = true;
    lastBit_ = uint64_t{1} << (m - 1);
    for (size_t u = 0; u < 128; ++u) {
        for (size_t j = 0; j < m; ++j) {
            if (table.units[u] == filter.operand[j]) {
                masks_[u] |= uint64_t{1} << j;
            }
        }
    }
}

bool CellTester::passes(std::u16string_view cell, std::u16string& scratch) const {
    if (!bitParallel_) {
        return passesFilter(cell, *filter_, caseSensitive_, scratch);
    }
    // Bit j of `state` is set where the last j + 1 units match the operand's first j + 1.
    uint64_t state = 0;
    uint64_t found = 0;
    char16_t seen = 0;
    for (const char16_t c : cell) {
        seen |= c;
        state = ((state << 1) | 1) & masks_[c & 0x7F];
        found |= state;
    }
    if (seen >= 0x80) {
        // A unit beyond ASCII may lower-case to an ASCII one: the general test decides.
        return passesFilter(cell, *filter_, caseSensitive_, scratch);
    }
    return ((found & lastBit_) != 0) == (filter_->op == 0);
}

void SortKeys::add(std::u16string_view text) {
    Key key;
    key.textStart = static_cast<uint32_t>(texts_.size());
    key.position = static_cast<uint32_t>(keys_.size());
    key.isNumber = parseNumber(text, key.value);
    platform::appendNaturalKey(texts_, text);
    key.textLength = static_cast<uint32_t>(texts_.size() - key.textStart);
    keys_.push_back(key);
}

namespace {

// Equal cells share one prepared text where preparing costs a system call per cell (the Win32
// sort key): the distinct cells a slice has met, found by hash. A slice whose cells turn out
// nearly all distinct stops looking and frees what it kept.
class SharedKeys {
public:
    // The range in `part` of the prepared text of `cell`, appended unless an equal cell's is.
    void prepare(std::u16string_view cell, std::u16string& part, uint32_t& start,
                 uint32_t& length) {
        if (active_ && ++cells_ == Sample && seen_.size() > Sample * 3 / 4) {
            active_ = false;
            std::u16string().swap(texts_);
            std::vector<Seen>().swap(seen_);
            std::vector<uint32_t>().swap(slots_);
        }
        if (!active_) {
            start = static_cast<uint32_t>(part.size());
            platform::appendNaturalKey(part, cell);
            length = static_cast<uint32_t>(part.size() - start);
            return;
        }
        if (slots_.empty()) {
            slots_.assign(1024, 0);
        }
        const uint64_t hash = hashOf(cell);
        size_t slot = static_cast<size_t>(hash) & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            const Seen& seen = seen_[slots_[slot] - 1];
            if (seen.hash == hash && seen.textLength == cell.size() &&
                std::u16string_view(texts_).substr(seen.textStart, seen.textLength) == cell) {
                start = seen.keyStart;
                length = seen.keyLength;
                return;
            }
        }
        Seen seen{hash, static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(cell.size()),
                  static_cast<uint32_t>(part.size()), 0};
        texts_ += cell;
        platform::appendNaturalKey(part, cell);
        seen.keyLength = static_cast<uint32_t>(part.size() - seen.keyStart);
        seen_.push_back(seen);
        slots_[slot] = static_cast<uint32_t>(seen_.size());
        start = seen.keyStart;
        length = seen.keyLength;
        if (seen_.size() * 2 > slots_.size()) {
            grow();
        }
    }

private:
    static constexpr size_t Sample = 8192;
    struct Seen {
        uint64_t hash;
        uint32_t textStart;
        uint32_t textLength;
        uint32_t keyStart;
        uint32_t keyLength;
    };

    static uint64_t hashOf(std::u16string_view text) {
        uint64_t hash = 0xcbf29ce484222325ull;
        for (const char16_t unit : text) {
            hash = (hash ^ unit) * 0x100000001b3ull;
        }
        return hash ^ (hash >> 29);
    }

    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        for (size_t k = 0; k < seen_.size(); ++k) {
            size_t slot = static_cast<size_t>(seen_[k].hash) & (slots_.size() - 1);
            while (slots_[slot] != 0) {
                slot = (slot + 1) & (slots_.size() - 1);
            }
            slots_[slot] = static_cast<uint32_t>(k + 1);
        }
    }

    std::u16string texts_; // the distinct cells met
    std::vector<Seen> seen_;
    std::vector<uint32_t> slots_; // 1 + an index into seen_, 0 for a free slot
    size_t cells_ = 0;
    bool active_ = true;
};

} // namespace

void SortKeys::build(const ITableModel& model, const std::vector<int32_t>& rows, int32_t column,
                     bool shareEqualCells) {
    texts_.clear();
    keys_.assign(rows.size(), Key{});
    const size_t n = rows.size();
    const bool inPlace = n >= ParallelSortKeys && model.cellReader() != nullptr;
    const int32_t slices = inPlace ? sliceCount(n, ParallelSortKeys / 2) : 1;
    const auto bound = [&](int32_t slice) {
        return n * static_cast<size_t>(slice) / static_cast<size_t>(slices);
    };
    // Each slice reads its cells through a reader of its own (or cellText), and writes only
    // its own keys and flag.
    const auto eachCell = [&](int32_t slice, const auto& use) {
        const std::unique_ptr<ICellReader> reader = model.cellReader();
        std::u16string scratch;
        for (size_t i = bound(slice); i < bound(slice + 1); ++i) {
            const int32_t row = rows[i];
            if (reader) {
                use(i, reader->cellView(row, column, scratch));
            } else {
                scratch = model.cellText(row, column);
                use(i, std::u16string_view(scratch));
            }
        }
    };
    std::vector<char> textual(static_cast<size_t>(slices), 0);
    runSlices(slices, [&](int32_t slice) {
        char& anyText = textual[static_cast<size_t>(slice)];
        eachCell(slice, [&](size_t i, std::u16string_view cell) {
            Key& key = keys_[i];
            key.position = static_cast<uint32_t>(i);
            key.isNumber = parseNumber(cell, key.value);
            anyText |= static_cast<char>(!key.isNumber);
        });
    });
    if (std::find(textual.begin(), textual.end(), 1) == textual.end()) {
        return;
    }
    // Each slice prepares its texts into a buffer of its own; they are joined in slice order.
    std::vector<std::u16string> parts(static_cast<size_t>(slices));
    runSlices(slices, [&](int32_t slice) {
        std::u16string& part = parts[static_cast<size_t>(slice)];
        SharedKeys shared;
        eachCell(slice, [&](size_t i, std::u16string_view cell) {
            Key& key = keys_[i];
            if (shareEqualCells) {
                shared.prepare(cell, part, key.textStart, key.textLength);
                return;
            }
            key.textStart = static_cast<uint32_t>(part.size());
            platform::appendNaturalKey(part, cell);
            key.textLength = static_cast<uint32_t>(part.size() - key.textStart);
        });
    });
    if (slices == 1) {
        texts_.swap(parts[0]);
        return;
    }
    size_t total = 0;
    for (const auto& part : parts) {
        total += part.size();
    }
    texts_.reserve(total);
    for (int32_t slice = 0; slice < slices; ++slice) {
        const auto offset = static_cast<uint32_t>(texts_.size());
        for (size_t i = bound(slice); i < bound(slice + 1); ++i) {
            keys_[i].textStart += offset;
        }
        texts_ += parts[static_cast<size_t>(slice)];
        std::u16string().swap(parts[static_cast<size_t>(slice)]);
    }
}

int SortKeys::compare(const Key& a, const Key& b) const {
    if (a.isNumber && b.isNumber) {
        return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    }
    const int result = platform::naturalCompareKeys(text(a), text(b));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

namespace {

// Merges the sorted ranges [left, middle) and [middle, right) of `from` into `to`, taking from
// the right range only when it strictly goes first, so that equal keys keep their order.
template <typename Before>
void mergeRanges(const SortKeys::Key* from, SortKeys::Key* to, size_t left, size_t middle,
                 size_t right, const Before& goesBefore) {
    size_t i = left;
    size_t j = middle;
    size_t out = left;
    while (i < middle && j < right) {
        to[out++] = goesBefore(from[j], from[i]) ? from[j++] : from[i++];
    }
    while (i < middle) {
        to[out++] = from[i++];
    }
    while (j < right) {
        to[out++] = from[j++];
    }
}

// Sorts [begin, end) of `items` stably, with `scratch` (as long as `items`) for the merges:
// short runs by insertion (every step moves one element one place, so it stays in bounds), then
// bottom-up merges.
template <typename Before>
void sortRange(SortKeys::Key* items, SortKeys::Key* scratch, size_t begin, size_t end,
               const Before& goesBefore) {
    constexpr size_t Run = 16;
    for (size_t start = begin; start < end; start += Run) {
        const size_t stop = std::min(end, start + Run);
        for (size_t i = start + 1; i < stop; ++i) {
            const SortKeys::Key moving = items[i];
            size_t j = i;
            while (j > start && goesBefore(moving, items[j - 1])) {
                items[j] = items[j - 1];
                --j;
            }
            items[j] = moving;
        }
    }
    SortKeys::Key* from = items;
    SortKeys::Key* to = scratch;
    for (size_t width = Run; width < end - begin; width *= 2) {
        for (size_t left = begin; left < end; left += 2 * width) {
            mergeRanges(from, to, left, std::min(end, left + width),
                        std::min(end, left + 2 * width), goesBefore);
        }
        std::swap(from, to);
    }
    if (from != items) {
        std::copy(from + begin, from + end, items + begin);
    }
}

} // namespace

std::vector<uint32_t> sortPositions(const SortKeys& keys, int32_t direction) {
    std::vector<SortKeys::Key> items = keys.keys();
    const size_t n = items.size();
    if (n >= 2 && direction != 0) {
        const int before = direction < 0 ? 1 : -1; // the comparison result that puts a before b
        const auto goesBefore = [&](const SortKeys::Key& a, const SortKeys::Key& b) {
            if (a.isNumber && b.isNumber) {
                return before < 0 ? a.value < b.value : a.value > b.value;
            }
            return keys.compare(a, b) == before;
        };
        // Long columns are sorted in slices on several threads (the keys are only read), then
        // neighbouring slices are merged, in parallel too, until one run is left: merging
        // neighbours left before right keeps the sort stable.
        std::vector<SortKeys::Key> scratch(n);
        const int32_t slices = sliceCount(n, ParallelSortKeys / 2);
        std::vector<size_t> bounds(static_cast<size_t>(slices) + 1);
        for (int32_t k = 0; k <= slices; ++k) {
            bounds[static_cast<size_t>(k)] =
                n * static_cast<size_t>(k) / static_cast<size_t>(slices);
        }
        runSlices(slices, [&](int32_t k) {
            sortRange(items.data(), scratch.data(), bounds[static_cast<size_t>(k)],
                      bounds[static_cast<size_t>(k) + 1], goesBefore);
        });
        while (bounds.size() > 2) {
            const auto pairs = static_cast<int32_t>((bounds.size() - 1) / 2);
            runSlices(pairs, [&](int32_t k) {
                const size_t left = bounds[2 * static_cast<size_t>(k)];
                const size_t middle = bounds[2 * static_cast<size_t>(k) + 1];
                const size_t right = bounds[2 * static_cast<size_t>(k) + 2];
                mergeRanges(items.data(), scratch.data(), left, middle, right, goesBefore);
                std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(left),
                          scratch.begin() + static_cast<std::ptrdiff_t>(right),
                          items.begin() + static_cast<std::ptrdiff_t>(left));
            });
            std::vector<size_t> joined;
            for (size_t k = 0; k < bounds.size(); k += 2) {
                joined.push_back(bounds[k]);
            }
            if (joined.back() != n) {
                joined.push_back(n); // an odd slice out waits for the next round
            }
            bounds.swap(joined);
        }
    }
    std::vector<uint32_t> positions(n);
    for (size_t i = 0; i < n; ++i) {
        positions[i] = items[i].position;
    }
    return positions;
}

} // namespace detail

bool matchesFilter(std::u16string_view text, std::u16string_view filterText, bool caseSensitive) {
    std::u16string scratch;
    return detail::passesFilter(text, parseColumnFilter(filterText, caseSensitive), caseSensitive,
                                scratch);
}

RowView::RowView(const ITableModel* model, bool headerRow) : model_(model), headerRow_(headerRow) {
    if (model_ != nullptr) {
        filterTexts_.resize(static_cast<size_t>(std::max(model_->columnCount(), 0)));
    }
    rebuild();
}

bool RowView::hasHeader() const {
    return headerRow_ && model_ != nullptr && model_->rowCount() > 0;
}

void RowView::parseFilters() {
    filters_.clear();
    filters_.reserve(filterTexts_.size());
    for (const auto& text : filterTexts_) {
        filters_.push_back(parseColumnFilter(text, caseSensitive_));
    }
}

void RowView::setCaseSensitive(bool caseSensitive) {
    if (caseSensitive == caseSensitive_) {
        return;
    }
    caseSensitive_ = caseSensitive;
    parseFilters();
    rebuild();
}

void RowView::setFilterText(int32_t column, std::u16string_view text) {
    if (column < 0 || static_cast<size_t>(column) >= filterTexts_.size()) {
        return;
    }
    filterTexts_[static_cast<size_t>(column)] = std::u16string(text);
    parseFilters();
    rebuild();
}

void RowView::setSort(int32_t column, int32_t direction) {
    if (model_ != nullptr && column >= 0 && column < model_->columnCount() && direction != 0) {
        sortColumn_ = column;
        sortDirection_ = direction < 0 ? -1 : 1;
    } else {
        sortColumn_ = -1;
        sortDirection_ = 0;
    }
    rebuild();
}

// Large delimited files are filtered on several threads: the testers only read their prepared
// state, and each thread brings its own scratch texts and field cache, so that they share
// nothing they write. The rows are handed out in chunks, each to whichever thread asks next,
// rather than one fixed share per thread: a thread that starts late (starting one costs the
// most under Wine) or runs slowly on a busy machine then does less of the work instead of
// holding up the rest. The chunks' rows are joined in chunk order, which is row order.
void RowView::filterInSlices(int32_t firstRow, int32_t rows, const std::vector<int32_t>& active,
                             const std::vector<detail::CellTester>& testers) {
    const int32_t total = rows - firstRow;
    const int32_t slices = detail::sliceCount(static_cast<size_t>(total), ParallelRows / 2);
    const auto chunks =
        static_cast<int32_t>((int64_t{total} + FilterChunkRows - 1) / FilterChunkRows);
    // What each slice kept, and where each chunk's rows stand in it.
    struct Span {
        int32_t slice = 0;
        size_t from = 0;
        size_t to = 0;
    };
    std::vector<std::vector<int32_t>> passed(static_cast<size_t>(slices));
    std::vector<Span> spans(static_cast<size_t>(chunks));
    std::atomic<int32_t> nextChunk{0};
    detail::runSlices(slices, [&](int32_t index) {
        std::vector<int32_t>& out = passed[static_cast<size_t>(index)];
        const std::unique_ptr<ICellReader> reader = model_->cellReader();
        std::u16string cellScratch;
        std::u16string lowerScratch;
        for (int32_t chunk = nextChunk.fetch_add(1); chunk < chunks;
             chunk = nextChunk.fetch_add(1)) {
            const int32_t begin = firstRow + chunk * FilterChunkRows;
            const int32_t end = begin + std::min(FilterChunkRows, rows - begin);
            Span& span = spans[static_cast<size_t>(chunk)];
            span.slice = index;
            span.from = out.size();
            for (int32_t row = begin; row < end; ++row) {
                bool visible = true;
                for (size_t k = 0; k < active.size(); ++k) {
                    const std::u16string_view cell = reader->cellView(row, active[k], cellScratch);
                    if (!testers[k].passes(cell, lowerScratch)) {
                        visible = false;
                        break;
                    }
                }
                if (visible) {
                    out.push_back(row);
                }
            }
            span.to = out.size();
        }
    });
    size_t count = 0;
    for (const auto& part : passed) {
        count += part.size();
    }
    visibleRows_.reserve(count);
    for (const Span& span : spans) {
        const std::vector<int32_t>& part = passed[static_cast<size_t>(span.slice)];
        visibleRows_.insert(visibleRows_.end(),
                            part.begin() + static_cast<std::ptrdiff_t>(span.from),
                            part.begin() + static_cast<std::ptrdiff_t>(span.to));
    }
}

void RowView::rebuild() {
    visibleRows_.clear();
    allRowsShown_ = false;
    if (model_ == nullptr) {
        return;
    }
    const size_t columns = static_cast<size_t>(std::max(model_->columnCount(), 0));
    if (filterTexts_.size() != columns) {
        filterTexts_.resize(columns);
    }
    if (filters_.size() != filterTexts_.size()) {
        parseFilters();
    }
    const int32_t rows = model_->rowCount();
    const int32_t firstRow = hasHeader() ? 1 : 0;

    std::vector<int32_t> active;
    for (size_t c = 0; c < filters_.size(); ++c) {
        if (filters_[c].isActive()) {
            active.push_back(static_cast<int32_t>(c));
        }
    }
    // A model that keeps its cells as text (a delimited file) is read in place, without a copy
    // of each cell.
    const std::unique_ptr<ICellReader> reader = model_->cellReader();
    std::u16string cellScratch;
    const auto cellAt = [&](int32_t row, int32_t column) -> std::u16string_view {
        if (reader) {
            return reader->cellView(row, column, cellScratch);
        }
        cellScratch = model_->cellText(row, column);
        return cellScratch;
    };
    std::vector<detail::CellTester> testers;
    testers.reserve(active.size());
    for (const int32_t column : active) {
        testers.emplace_back(filters_[static_cast<size_t>(column)], caseSensitive_);
    }
    if (active.empty()) {
        // No filter: every row shows, in file order.
        allRowsShown_ = true;
        firstShownRow_ = firstRow;
        allRowCount_ = std::max(rows - firstRow, 0);
        if (sortColumn_ < 0 || sortDirection_ == 0) {
            return;
        }
        visibleRows();
        allRowsShown_ = false;
    } else if (reader && rows - firstRow >= ParallelRows) {
        filterInSlices(firstRow, rows, active, testers);
    } else {
        std::u16string lowerScratch;
        visibleRows_.reserve(static_cast<size_t>(std::max(rows - firstRow, 0)));
        for (int32_t row = firstRow; row < rows; ++row) {
            bool visible = true;
            for (size_t k = 0; k < active.size(); ++k) {
                if (!testers[k].passes(cellAt(row, active[k]), lowerScratch)) {
                    visible = false;
                    break;
                }
            }
            if (visible) {
                visibleRows_.push_back(row);
            }
        }
    }

    if (sortColumn_ < 0 || sortDirection_ == 0) {
        return;
    }
    detail::SortKeys keys;
    keys.build(*model_, visibleRows_, sortColumn_, platform::naturalKeyCostsACall());
    const std::vector<uint32_t> order = detail::sortPositions(keys, sortDirection_);
    std::vector<int32_t> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = visibleRows_[order[i]];
    }
    visibleRows_.swap(sorted);
}

const std::vector<ModelRow>& RowView::visibleRows() const {
    if (allRowsShown_ && visibleRows_.size() != static_cast<size_t>(allRowCount_)) {
        visibleRows_.resize(static_cast<size_t>(allRowCount_));
        std::iota(visibleRows_.begin(), visibleRows_.end(), firstShownRow_);
    }
    return visibleRows_;
}

ModelRow RowView::modelRow(VisibleRow visibleRow) const {
    if (allRowsShown_) {
        return visibleRow >= 0 && visibleRow < allRowCount_ ? firstShownRow_ + visibleRow : -1;
    }
    if (visibleRow < 0 || static_cast<size_t>(visibleRow) >= visibleRows_.size()) {
        return -1;
    }
    return visibleRows_[static_cast<size_t>(visibleRow)];
}

std::u16string RowView::visibleCellText(VisibleRow visibleRow, ModelColumn column) const {
    const int32_t row = modelRow(visibleRow);
    if (row < 0 || model_ == nullptr) {
        return {};
    }
    return model_->cellText(row, column);
}

std::u16string RowView::columnTitle(ModelColumn column) const {
    if (hasHeader()) {
        std::u16string title = model_->cellText(0, column);
        if (!title.empty()) {
            return title;
        }
    }
    return u"Column " + decimalText(int64_t{column} + 1);
}

} // namespace mv
