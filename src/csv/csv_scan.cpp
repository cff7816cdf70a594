// The record scan: one continuous pass over the text in blocks of 64 code units that finds
// record ends outside quotes and counts fields, restarting only after raw comment lines.
#include "csv/csv_dialect.h"
#include "csv/csv_model.h"
#include "csv/csv_simd.h"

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

bool scanCsvRecords(std::u16string_view text, char16_t delimiter, char16_t quoteChar,
                    uint32_t commentsMode, std::vector<CsvRecord>& records) {
    const CsvClassifier classifier(delimiter, quoteChar);
    const char16_t* units = text.data();
    const size_t size = text.size();
    if (size == 0) {
        return true;
    }

    size_t recordStart = 0;
    bool recordIsComment = startsComment(text, 0);
    uint32_t fields = 1;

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

    rawComments();
    size_t position = recordStart;
    uint64_t carry = 0;     // all ones while inside quotes at the block start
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
                return true;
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
    if (recordStart < size) {
        push(size, 0, fields);
    }
    return carry == 0;
}

} // namespace mv::detail
