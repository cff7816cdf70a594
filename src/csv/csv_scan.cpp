// The record scan: one continuous pass over the text in blocks of 64 code units that finds
// record ends outside quotes and counts fields, restarting only after raw comment lines; in
// slices joined in rounds, and beside the parallel read of a large file.
#include "csv/csv_dialect.h"
#include "csv/csv_model.h"
#include "csv/csv_read_index.h"
#include "csv/csv_simd.h"
#include "platform/pages.h"
#include "platform/slices.h"

#include <algorithm>
#include <memory>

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

namespace {

constexpr size_t NoPart = ~size_t{0};

// A cut: a place just after a line break that is not the CR of a CR LF. Right after a line break
// the scan is either at a record's start or inside a quoted field, whatever came before, so a scan
// from a cut needs only that one bit of its state.
bool isCutAfter(const char16_t* text, size_t at, size_t to) {
    return text[at] == u'\n' || (text[at] == u'\r' && at + 1 < to && text[at + 1] != u'\n');
}

// The first cut after a line break in [from, to), known from those units alone, or NoPart;
// `quotesOdd` takes the parity of the quotes in front of it (or of all that were looked at), and
// `resume` where the search goes on when more text comes.
size_t firstCut(const CsvClassifier& classifier, const char16_t* text, size_t from, size_t to,
                bool& quotesOdd, size_t& resume) {
    size_t position = from;
    while (position < to) {
        const size_t valid = to - position < CsvBlockUnits ? to - position : CsvBlockUnits;
        const CsvBlockMasks m = classifier.classify<true>(text + position, valid);
        for (uint64_t breaks = m.lineBreak; breaks != 0; breaks &= breaks - 1) {
            const int bit = lowestBit(breaks);
            const size_t at = position + static_cast<size_t>(bit);
            if (isCutAfter(text, at, to) || at + 1 == to) {
                quotesOdd ^= (bitCount(m.quote & lowBits(static_cast<size_t>(bit))) & 1) != 0;
                resume = at;
                return isCutAfter(text, at, to) ? at + 1 : NoPart;
            }
        }
        quotesOdd ^= (bitCount(m.quote) & 1) != 0;
        position += valid;
    }
    resume = to;
    return NoPart;
}

// The last cut in (from, to] known from units [from, to), or NoPart.
size_t lastCut(const char16_t* text, size_t from, size_t to) {
    for (size_t at = to; at > from; --at) {
        const char16_t c = text[at - 1];
        if ((c == u'\n' || c == u'\r') && isCutAfter(text, at - 1, to)) {
            return at;
        }
    }
    return NoPart;
}

} // namespace

// What one reading thread keeps of the part it decodes this round: its interior [firstCut,
// lastCut) scanned from the guessed state, joined as the scan of one slice would be.
struct alignas(64) CsvPartScan {
    size_t part = NoPart;
    size_t searched = 0;  // where the search for the first cut goes on
    bool headOdd = false; // the parity of the quotes from the part's start to `searched`
    size_t firstCut = NoPart;
    size_t lastCut = 0;
    bool plainOdd = false; // the parity of every quote before the first cut
    bool guess = false;    // inside quotes at the first cut, as the interior was scanned
    SliceScan interior;    // its records, and its state at lastCut as one slice's scan
    SliceScan piece;       // the scan of one chunk's stretch, joined into `interior`
    ChainState chain;
};

struct CsvReadIndex::State {
    CsvOptions options;
    char16_t delimiter = 0;
    std::unique_ptr<CsvClassifier> classifier;
    bool active = false;
    size_t fileBytes = 0;
    size_t parts = 0;
    // Per part, written by the thread that read it: the parity of its quote bytes, its size.
    std::vector<char> quotesOdd;
    std::vector<size_t> partBytes;
    std::vector<std::unique_ptr<CsvPartScan>> slots;
    // Everything before `joinedTo` is in `records` or in the chain's open record.
    std::vector<CsvRecord> records;
    ChainState chain;
    size_t joinedParts = 0;
    size_t joinedTo = 0;
    size_t units = 0;
    bool reserved = false;
    // The records a part is expected to add at the next join, a quarter to spare.
    size_t partShare = 0;
    // The real quote state at the last joined cut against the parity there: they differ only
    // after a raw comment line with an odd number of quotes, and the guesses follow it.
    bool correction = false;

    void startPart(CsvPartScan& scan, size_t part, size_t from) const {
        scan.part = part;
        scan.searched = from;
        scan.headOdd = false;
        scan.firstCut = NoPart;
        scan.lastCut = 0;
        scan.interior.restart();
        scan.chain = ChainState();
    }

    // Scans [scan.lastCut, to) of the interior from the state at lastCut and joins it on.
    void scanOn(CsvPartScan& scan, const char16_t* text, size_t to) const {
        SliceScan& piece = scan.piece;
        piece.restart();
        piece.records = std::move(scan.interior.records);
        const size_t first = piece.records.size();
        scanSlice(*classifier, std::u16string_view(text, to), scan.lastCut, scan.chain.inQuotes,
                  options.commentsMode, piece);
        scan.interior.records = std::move(piece.records);
        joinSlice(piece, first, scan.interior.records, scan.chain);
        scan.lastCut = to;
    }

    // The join after a round copies the parts' records into the index on the calling thread; the
    // pages they go to are faulted in beforehand on the reading threads, one share each, so that
    // the copy is not held up by the system's page faults, which would come one by one.
    void faultInShare(unsigned slot) {
        const size_t from = records.size() + slot * partShare;
        const size_t to = std::min(records.capacity(), from + partShare);
        if (from >= to) {
            return;
        }
        // The index's reserved storage, which the join then copies records over.
        detail::touchPages(records.data(), from * sizeof(CsvRecord), to * sizeof(CsvRecord));
    }

    // Joins the parts decoded in the last round, in order.
    void roundDone(const char16_t* text, size_t decoded, size_t partsDone);

    // Scans the joined text on from `joinedTo` to `to`, straight into the records.
    void scanJoined(std::u16string_view text, size_t to) {
        if (to <= joinedTo) {
            return;
        }
        SliceScan stretch;
        stretch.records = std::move(records);
        const size_t first = stretch.records.size();
        scanSlice(*classifier, text.substr(0, to), joinedTo, chain.inQuotes, options.commentsMode,
                  stretch);
        records = std::move(stretch.records);
        joinSlice(stretch, first, records, chain);
        joinedTo = to;
    }
};

CsvReadIndex::CsvReadIndex(const CsvOptions& options) : state_(std::make_unique<State>()) {
    state_->options = options;
    State& state = *state_;
    along_.start = [&state](std::u16string_view head, size_t bytes, size_t parts, unsigned slots) {
        const char16_t quote = state.options.quoteChar;
        // The parity comes from the bytes, so the quote must be one byte that is no line break.
        if (quote >= 0x80 || quote == u'\r' || quote == u'\n') {
            return false;
        }
        state.delimiter = state.options.delimiter;
        if (state.delimiter == 0 && !detectDelimiterInHead(head, quote, state.delimiter)) {
            return false;
        }
        state.classifier = std::make_unique<CsvClassifier>(state.delimiter, quote);
        state.fileBytes = bytes;
        state.parts = parts;
        state.quotesOdd.assign(parts, 0);
        state.partBytes.assign(parts, 0);
        state.slots.clear();
        // The record lists are reserved here, not grown on the threads, whose allocations would
        // each open an arena of the allocator's own; pages never written cost nothing.
        const size_t partRecords = (bytes / std::max<size_t>(parts, 1)) / 32 + 16;
        for (unsigned k = 0; k < slots; ++k) {
            state.slots.push_back(std::make_unique<CsvPartScan>());
            state.slots.back()->interior.records.reserve(partRecords);
        }
        state.active = true;
        return true;
    };
    along_.partRead = [&state](size_t part, const char* bytes, size_t length) {
        state.quotesOdd[part] =
            byteParity(bytes, length, static_cast<char>(state.options.quoteChar)) ? 1 : 0;
        state.partBytes[part] = length;
    };
    along_.chunkDecoded = [&state](unsigned slot, size_t part, const char16_t* text, size_t from,
                                   size_t to, bool last) {
        CsvPartScan& scan = *state.slots[slot];
        if (scan.part != part) {
            state.startPart(scan, part, from);
        }
        if (scan.firstCut == NoPart) {
            size_t resume = to;
            const size_t cut =
                firstCut(*state.classifier, text, scan.searched, to, scan.headOdd, resume);
            scan.searched = resume;
            if (cut == NoPart) {
                return;
            }
            bool before = scan.headOdd;
            for (size_t p = 0; p < part; ++p) {
                before ^= state.quotesOdd[p] != 0;
            }
            scan.firstCut = cut;
            scan.lastCut = cut;
            scan.plainOdd = before;
            scan.guess = before != state.correction;
            scan.chain.inQuotes = scan.guess;
            scan.interior.continues = scan.guess;
        }
        // Everything up to the chunk's last cut; the rest waits for the next chunk, and the
        // part's own rest for the join.
        const size_t cut = lastCut(text, scan.lastCut, to);
        if (cut != NoPart && cut > scan.lastCut) {
            state.scanOn(scan, text, cut);
        }
        if (last) {
            state.faultInShare(slot);
        }
    };
    along_.roundDone = [&state](const char16_t* text, size_t units, size_t partsDone) {
        state.roundDone(text, units, partsDone);
    };
    along_.abandoned = [&state] {
        // The text is read again another way: the index so far goes before that needs memory.
        state.active = false;
        state.records = std::vector<CsvRecord>();
    };
}

CsvReadIndex::~CsvReadIndex() = default;

char16_t CsvReadIndex::delimiter() const {
    return state_->delimiter;
}

void CsvReadIndex::State::roundDone(const char16_t* text, size_t decoded, size_t partsDone) {
    State& state = *this;
    state.units = decoded;
    const std::u16string_view whole(text, decoded);
    if (!state.reserved && partsDone > state.joinedParts) {
        // The index is reserved from the records of the first parts, as the one-threaded scan
        // reserves it from the line breaks of its first megabyte.
        size_t found = 0;
        size_t bytes = 0;
        for (size_t p = 0; p < partsDone; ++p) {
            bytes += state.partBytes[p];
        }
        for (const auto& slot : state.slots) {
            found += slot->part < partsDone ? slot->interior.records.size() : 0;
        }
        if (found > 0 && bytes > 0) {
            const double estimate =
                static_cast<double>(found) * 1.05 *
                (static_cast<double>(state.fileBytes) / static_cast<double>(bytes));
            state.records.reserve(static_cast<size_t>(estimate) + 16);
        }
        state.reserved = true;
    }
    const size_t recordsBefore = state.records.size();
    const size_t partsBefore = state.joinedParts;
    for (; state.joinedParts < partsDone; ++state.joinedParts) {
        CsvPartScan* scan = nullptr;
        for (const auto& slot : state.slots) {
            scan = slot->part == state.joinedParts ? slot.get() : scan;
        }
        if (scan == nullptr || scan->firstCut == NoPart) {
            continue; // no cut in the part: it all belongs to the stretch before the next one
        }
        state.scanJoined(whole, scan->firstCut);
        const bool inQuotes = state.chain.inQuotes;
        state.correction = inQuotes != scan->plainOdd;
        if (inQuotes != scan->guess) {
            // Guessed wrong: the interior again, from the real state.
            scan->interior.restart();
            scan->chain = ChainState();
            scan->chain.inQuotes = inQuotes;
            scan->interior.continues = inQuotes;
            const size_t to = scan->lastCut;
            scan->lastCut = scan->firstCut;
            if (to > scan->firstCut) {
                state.scanOn(*scan, text, to);
            }
        }
        SliceScan& interior = scan->interior;
        interior.endsInQuotes = scan->chain.inQuotes;
        interior.open = scan->chain.open;
        interior.openRecord = scan->chain.pending;
        const size_t first = state.records.size();
        state.records.insert(state.records.end(), interior.records.begin(), interior.records.end());
        joinSlice(interior, first, state.records, state.chain);
        state.joinedTo = scan->lastCut;
        scan->part = NoPart;
    }
    if (state.joinedParts > partsBefore) {
        state.partShare =
            (state.records.size() - recordsBefore) / (state.joinedParts - partsBefore) * 5 / 4;
    }
}

bool CsvReadIndex::finish(std::u16string_view text, std::vector<CsvRecord>& records,
                          bool& balanced) {
    State& state = *state_;
    if (!state.active || state.joinedParts != state.parts || state.units != text.size()) {
        state.records = std::vector<CsvRecord>();
        return false;
    }
    state.scanJoined(text, text.size());
    if (state.chain.open) {
        state.chain.pending.length = static_cast<uint32_t>(text.size() - state.chain.pending.start);
        state.chain.pending.eolLength = 0;
        state.records.push_back(state.chain.pending);
    }
    balanced = !state.chain.inQuotes;
    records = std::move(state.records);
    state.records = std::vector<CsvRecord>();
    return true;
}

} // namespace mv::detail
