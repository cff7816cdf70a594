// The record scan: one pass over the text that finds record ends and counts fields, eight code
// units per compare with SSE2 and a parity mask for quoting.
#include "csv/csv_dialect.h"
#include "csv/csv_model.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MV_CSV_SSE2 1
#endif

namespace mv::detail {

namespace {

constexpr size_t BlockUnits = 32;

#if MV_CSV_SSE2
struct Classes {
    uint32_t quote;
    uint32_t delimiter;
    uint32_t lineBreak;
};

// Bit i of each mask is set when unit i of the block is that character.
class Classifier {
public:
    Classifier(char16_t delimiter, char16_t quote)
        : quote_(_mm_set1_epi16(static_cast<short>(quote))),
          delimiter_(_mm_set1_epi16(static_cast<short>(delimiter))), cr_(_mm_set1_epi16(u'\r')),
          lf_(_mm_set1_epi16(u'\n')) {}

    Classes classify(const char16_t* units) const {
        __m128i q[4];
        __m128i d[4];
        __m128i e[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8 * k));
            q[k] = _mm_cmpeq_epi16(v, quote_);
            d[k] = _mm_cmpeq_epi16(v, delimiter_);
            e[k] = _mm_or_si128(_mm_cmpeq_epi16(v, cr_), _mm_cmpeq_epi16(v, lf_));
        }
        return {join(q), join(d), join(e)};
    }

    uint32_t lineBreaks(const char16_t* units) const {
        __m128i e[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8 * k));
            e[k] = _mm_or_si128(_mm_cmpeq_epi16(v, cr_), _mm_cmpeq_epi16(v, lf_));
        }
        return join(e);
    }

private:
    static uint32_t join(const __m128i* m) {
        const uint32_t low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(m[0], m[1])));
        const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(m[2], m[3])));
        return low | (high << 16);
    }

    __m128i quote_;
    __m128i delimiter_;
    __m128i cr_;
    __m128i lf_;
};

// Bit i = parity of the set bits 0..i: the units at or after an odd number of quotes.
inline uint32_t prefixParity(uint32_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    return x;
}

inline uint32_t lowBits(size_t count) {
    return count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u);
}

inline int lowestBit(uint32_t x) {
    return __builtin_ctz(x);
}
inline uint32_t bitCount(uint32_t x) {
    return static_cast<uint32_t>(__builtin_popcount(x));
}
#endif

// Loads the last, short block into a padded copy so that the loads stay inside the text.
struct TailBlock {
    char16_t units[BlockUnits] = {};
};

class RecordScanner {
public:
    RecordScanner(std::u16string_view text, char16_t delimiter, char16_t quote)
        : text_(text.data()), size_(text.size()), delimiter_(delimiter), quote_(quote)
#if MV_CSV_SSE2
          ,
          classifier_(delimiter, quote)
#endif
    {
    }

    // From a record start: the position of the first line break outside quotes (or the end of
    // the text), the fields counted on the way, and whether the text ended inside quotes.
    size_t scanRecord(size_t position, uint32_t& fields, bool& openAtEnd) const {
        fields = 1;
        openAtEnd = false;
#if MV_CSV_SSE2
        uint32_t carry = 0; // all ones while inside quotes at the block start
        while (position < size_) {
            const size_t valid = size_ - position;
            Classes c;
            if (valid >= BlockUnits) {
                c = classifier_.classify(text_ + position);
            } else {
                TailBlock tail;
                for (size_t i = 0; i < valid; ++i) {
                    tail.units[i] = text_[position + i];
                }
                c = classifier_.classify(tail.units);
                const uint32_t mask = lowBits(valid);
                c.quote &= mask;
                c.delimiter &= mask;
                c.lineBreak &= mask;
            }
            // A line break outside quotes ends the record before anything else is looked at,
            // and a quote character takes precedence over an equal delimiter.
            c.quote &= ~c.lineBreak;
            c.delimiter &= ~(c.lineBreak | c.quote);
            uint32_t ends = c.lineBreak;
            uint32_t delimiters = c.delimiter;
            if (c.quote != 0 || carry != 0) {
                const uint32_t inside = prefixParity(c.quote) ^ carry;
                ends &= ~inside;
                delimiters &= ~inside;
                carry = static_cast<uint32_t>(static_cast<int32_t>(inside) >> 31);
            }
            if (ends != 0) {
                const int first = lowestBit(ends);
                fields += bitCount(delimiters & lowBits(static_cast<size_t>(first)));
                return position + static_cast<size_t>(first);
            }
            fields += bitCount(delimiters);
            position += valid >= BlockUnits ? BlockUnits : valid;
        }
        openAtEnd = carry != 0;
        return size_;
#else
        bool inQuotes = false;
        for (; position < size_; ++position) {
            const char16_t c = text_[position];
            if (!inQuotes && (c == u'\r' || c == u'\n')) {
                return position;
            }
            if (c == quote_) {
                inQuotes = !inQuotes;
            } else if (!inQuotes && c == delimiter_) {
                ++fields;
            }
        }
        openAtEnd = inQuotes;
        return size_;
#endif
    }

    // The next CR or LF at or after `position`, or the end of the text.
    size_t findLineBreak(size_t position) const {
#if MV_CSV_SSE2
        while (position + BlockUnits <= size_) {
            const uint32_t breaks = classifier_.lineBreaks(text_ + position);
            if (breaks != 0) {
                return position + static_cast<size_t>(lowestBit(breaks));
            }
            position += BlockUnits;
        }
#endif
        for (; position < size_; ++position) {
            if (text_[position] == u'\r' || text_[position] == u'\n') {
                return position;
            }
        }
        return size_;
    }

private:
    const char16_t* text_;
    size_t size_;
    [[maybe_unused]] char16_t delimiter_; // the plain scan only
    [[maybe_unused]] char16_t quote_;
#if MV_CSV_SSE2
    Classifier classifier_;
#endif
};

} // namespace

bool scanCsvRecords(std::u16string_view text, char16_t delimiter, char16_t quoteChar,
                    uint32_t commentsMode, std::vector<CsvRecord>& records) {
    const RecordScanner scanner(text, delimiter, quoteChar);
    const size_t size = text.size();
    bool balanced = true;
    size_t position = 0;
    while (position < size) {
        CsvRecord record;
        record.start = static_cast<uint32_t>(position);
        record.isComment = isCommentLine(text, static_cast<uint32_t>(position));
        // Comment lines are read raw in every mode but "parse", so that a stray quote in a
        // comment cannot swallow the rest of the file.
        const bool raw = record.isComment && commentsMode != 0;
        record.singleCell = record.isComment && commentsMode == 1;
        uint32_t fields = 1;
        if (raw) {
            position = scanner.findLineBreak(position);
        } else {
            bool openAtEnd = false;
            position = scanner.scanRecord(position, fields, openAtEnd);
            if (openAtEnd) {
                balanced = false;
            }
        }
        record.length = static_cast<uint32_t>(position - record.start);
        if (position < size) {
            if (text[position] == u'\r' && position + 1 < size && text[position + 1] == u'\n') {
                record.eolLength = 2;
                position += 2;
            } else {
                record.eolLength = 1;
                position += 1;
            }
        }
        record.fieldCount = raw ? 1 : fields;
        records.push_back(record);
    }
    return balanced;
}

} // namespace mv::detail
