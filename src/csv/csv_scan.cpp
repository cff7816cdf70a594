// The record scan: one continuous pass over the text in blocks of 64 code units that finds
// record ends outside quotes and counts fields, restarting only after raw comment lines.
#include "csv/csv_dialect.h"
#include "csv/csv_model.h"
#include "csv/csv_simd.h"
#include "platform/slices.h"

#include <algorithm>

namespace mv::detail {

namespace {

// isCommentLine, with the common answer decided inline.
inline bool startsComment(std::u16string_view text, size_t position) {
    const char16_t c = text[position];
    if (c != u'#' && c != u';' && c != u's' && c != u'S') {
        return false;
    }
    return isCommentLine(text, static_cast<uint32_t>(position));
}

size_t findLineBreak(const CsvClassifier& classifier, const char16_t* units, size_t position,
                     size_t size) {
    while (position < size) {
        const size_t valid = size - position < CsvBlockUnits ? size - position : CsvBlockUnits;
        const uint64_t breaks = classifier.classify<true>(units + position, valid).lineBreak;
        if (breaks != 0) {
            return position + static_cast<size_t>(lowestBit(breaks));
        }
        position += valid;
    }
    return size;
}

} // namespace

namespace {

// Where the scan of a slice of the text stands at its end, or at its start for the one before.
struct SliceScan {
    std::vector<CsvRecord> records;
    // The slice started inside quotes: its first record (or its open record, when it ends none)
    // continues the open record of the slice before.
    bool continues = false;
    bool endsInQuotes = false;
    // The record still open at the slice's end: its start, the fields counted so far and its
    // comment flag (for a record that continues, the part of the slice's own).
    bool open = false;
    CsvRecord openRecord;

    // Ready for the next slice; the record list keeps its memory.
    void restart() {
        records.clear();
        continues = false;
        endsInQuotes = false;
        open = false;
        openRecord = CsvRecord();
    }
};

// The record scan over text[begin, text.size()), from a record start or, with `inQuotes`, from
// inside a quoted field of a record that started before `begin`. A record that the text ends in
// is left open for the caller.
void scanSlice(const CsvClassifier& classifier, std::u16string_view text, size_t begin,
               bool inQuotes, uint32_t commentsMode, SliceScan& scan) {
    const char16_t* units = text.data();
    const size_t size = text.size();
    std::vector<CsvRecord>& records = scan.records;
    scan.continues = inQuotes;
    bool continued = inQuotes; // the record under way started before `begin`

    size_t recordStart = begin;
    bool recordIsComment = !inQuotes && begin < size && startsComment(text, begin);
    uint32_t fields = inQuotes ? 0 : 1;

    const auto lineBreakLength = [&](size_t at) -> uint8_t {
        return units[at] == u'\r' && at + 1 < size && units[at + 1] == u'\n' ? 2 : 1;
    };
    const auto push = [&](size_t end, uint8_t eol, uint32_t count) {
        CsvRecord record;
        record.start = static_cast<uint32_t>(recordStart);
        record.length = static_cast<uint32_t>(end - recordStart);
        record.eolLength = eol;
        record.isComment = recordIsComment;
        record.singleCell = recordIsComment && commentsMode == 1;
        record.fieldCount = count;
        records.push_back(record);
        recordStart = end + eol;
        continued = false;
    };
    // Comment lines are read raw in every mode but "parse", so that a stray quote in a comment
    // cannot swallow the rest of the file; each one ends at its first line break.
    const auto rawComments = [&] {
        while (recordStart < size && recordIsComment && commentsMode != 0) {
            const size_t end = findLineBreak(classifier, units, recordStart, size);
            push(end, end < size ? lineBreakLength(end) : 0, 1);
            recordIsComment = recordStart < size && startsComment(text, recordStart);
        }
    };

    if (!inQuotes) {
        rawComments();
    }
    size_t position = recordStart;
    uint64_t carry = inQuotes ? ~uint64_t{0} : 0; // all ones while inside quotes at the block start
    bool skipFirst = false; // the block starts with the LF of a CR LF that ended a record
    while (position < size) {
        const size_t valid = size - position < CsvBlockUnits ? size - position : CsvBlockUnits;
        CsvBlockMasks m = classifier.classify<true>(units + position, valid);
        // A line break outside quotes ends the record before anything else is looked at, and
        // a quote character takes precedence over an equal delimiter.
        m.quote &= ~m.lineBreak;
        m.delimiter &= ~(m.lineBreak | m.quote);
        const uint64_t inside = prefixParity(m.quote) ^ carry;
        uint64_t ends = m.lineBreak & ~inside;
        uint64_t delimiters = m.delimiter & ~inside;
        if (skipFirst) {
            ends &= ~uint64_t{1};
            skipFirst = false;
        }
        bool restart = false;
        while (ends != 0) {
            const int bit = lowestBit(ends);
            ends &= ends - 1;
            const uint64_t below = lowBits(static_cast<size_t>(bit));
            fields += bitCount(delimiters & below);
            delimiters &= ~below;
            const size_t end = position + static_cast<size_t>(bit);
            const uint8_t eol = lineBreakLength(end);
            if (eol == 2) {
                if (bit + 1 < 64) {
                    ends &= ~(uint64_t{1} << (bit + 1));
                } else {
                    skipFirst = true;
                }
            }
            push(end, eol, fields);
            fields = 1;
            if (recordStart >= size) {
                return;
            }
            recordIsComment = startsComment(text, recordStart);
            if (recordIsComment && commentsMode != 0) {
                restart = true;
                break;
            }
        }
        if (restart) {
            rawComments();
            position = recordStart;
            carry = 0;
            skipFirst = false;
            continue;
        }
        fields += bitCount(delimiters);
        carry = (inside >> (valid - 1)) & 1 ? ~uint64_t{0} : 0;
        position += valid;
    }
    scan.endsInQuotes = carry != 0;
    if (recordStart < size || continued) {
        scan.open = true;
        scan.openRecord.start = static_cast<uint32_t>(recordStart);
        scan.openRecord.isComment = recordIsComment;
        scan.openRecord.singleCell = recordIsComment && commentsMode == 1;
        scan.openRecord.fieldCount = fields;
    }
}

// Cuts of text[begin, end) into at most `slices` slices, each cut after a line feed (which a
// UTF-16 text never holds inside a character, and which ends a CR LF); fewer when lines are too
// long to cut.
std::vector<size_t> sliceCuts(std::u16string_view text, size_t begin, size_t end, unsigned slices) {
    std::vector<size_t> cuts{begin};
    for (unsigned k = 1; k < slices; ++k) {
        const size_t from = std::max(cuts.back(), begin + (end - begin) / slices * k);
        const size_t lineFeed = text.substr(0, end).find(u'\n', from);
        if (lineFeed == std::u16string_view::npos || lineFeed + 1 >= end) {
            break;
        }
        cuts.push_back(lineFeed + 1);
    }
    cuts.push_back(end);
    return cuts;
}

// The scan's state between rounds: whether the text so far ends inside quotes, and the record
// open at that point.
struct ChainState {
    bool inQuotes = false;
    bool open = false;
    CsvRecord pending;
};

// Appends the records of one slice to `records`, the first joined with the record open before
// it when the slice continues it, and carries the open record on.
void joinSlice(const SliceScan& scan, size_t firstRecord, std::vector<CsvRecord>& records,
               ChainState& chain) {
    if (scan.continues && chain.open) {
        if (firstRecord == records.size()) {
            // The whole slice lies inside the open record.
            chain.pending.fieldCount += scan.openRecord.fieldCount;
            chain.inQuotes = scan.endsInQuotes;
            return;
        }
        CsvRecord& joined = records[firstRecord];
        joined.length = joined.start + joined.length - chain.pending.start;
        joined.start = chain.pending.start;
        joined.isComment = chain.pending.isComment;
        joined.singleCell = chain.pending.singleCell;
        joined.fieldCount += chain.pending.fieldCount;
    }
    chain.open = scan.open;
    if (chain.open) {
        chain.pending = scan.openRecord;
    }
    chain.inQuotes = scan.endsInQuotes;
}

} // namespace

bool scanCsvRecordsSliced(std::u16string_view text, char16_t delimiter, char16_t quoteChar,
                          uint32_t commentsMode, unsigned slices, size_t sliceUnits,
                          std::vector<CsvRecord>& records) {
    const CsvClassifier classifier(delimiter, quoteChar);
    slices = std::max(slices, 1u);
    sliceUnits = std::max<size_t>(sliceUnits, 1);
    // The text goes in rounds of `slices` slices, so that the slices' own record lists stay
    // small and are reused: joined into `records` after each round, they never hold the index a
    // second time. The first slice of a round knows its start state and scans straight into
    // `records`; the others are scanned from a record start first, and one that turns out to
    // start inside a quoted field (the slice before ends in quotes) is scanned again from inside
    // quotes, and then so is every slice after it, so a round takes two passes at most.
    std::vector<SliceScan> outside(slices);
    std::vector<SliceScan> inside(slices);
    // Reserved here rather than grown on the workers, whose allocations would each open an arena
    // of the allocator's own, which stays with the process; pages never written cost nothing.
    if (slices > 1) {
        for (SliceScan& scan : outside) {
            scan.records.reserve(std::min(sliceUnits, text.size()) / 32);
        }
    }
    SliceScan head;
    ChainState chain;
    size_t begin = 0;
    do {
        // A round, like a slice, ends after a line feed.
        size_t end = text.size();
        if (text.size() - begin > sliceUnits * slices) {
            const size_t lineFeed = text.find(u'\n', begin + sliceUnits * slices);
            end = lineFeed == std::u16string_view::npos ? text.size() : lineFeed + 1;
        }
        const std::vector<size_t> cuts = sliceCuts(text, begin, end, slices);
        const size_t count = cuts.size() - 1;
        const size_t headFirst = records.size();
        head.restart();
        head.records = std::move(records);
        runSlices(static_cast<int32_t>(count), [&](int32_t slice) {
            const auto k = static_cast<size_t>(slice);
            SliceScan& scan = k == 0 ? head : outside[k];
            if (k != 0) {
                scan.restart();
            }
            scanSlice(classifier, text.substr(0, cuts[k + 1]), cuts[k],
                      k == 0 ? chain.inQuotes : false, commentsMode, scan);
        });
        records = std::move(head.records);
        joinSlice(head, headFirst, records, chain);
        bool rescanned = false;
        for (size_t k = 1; k < count; ++k) {
            if (chain.inQuotes && !rescanned) {
                rescanned = true;
                const size_t first = k;
                runSlices(static_cast<int32_t>(count - first), [&](int32_t j) {
                    const size_t slice = first + static_cast<size_t>(j);
                    SliceScan& scan = inside[slice];
                    scan.restart();
                    scanSlice(classifier, text.substr(0, cuts[slice + 1]), cuts[slice], true,
                              commentsMode, scan);
                });
            }
            const SliceScan& scan = chain.inQuotes ? inside[k] : outside[k];
            const size_t firstRecord = records.size();
            records.insert(records.end(), scan.records.begin(), scan.records.end());
            joinSlice(scan, firstRecord, records, chain);
        }
        begin = end;
    } while (begin < text.size());
    if (chain.open) {
        chain.pending.length = static_cast<uint32_t>(text.size() - chain.pending.start);
        chain.pending.eolLength = 0;
        records.push_back(chain.pending);
    }
    return !chain.inQuotes;
}

bool scanCsvRecords(std::u16string_view text, char16_t delimiter, char16_t quoteChar,
                    uint32_t commentsMode, std::vector<CsvRecord>& records) {
    return scanCsvRecordsSliced(text, delimiter, quoteChar, commentsMode,
                                static_cast<unsigned>(sliceCount(text.size(), ParallelScanUnits)),
                                RoundSliceUnits, records);
}

} // namespace mv::detail
