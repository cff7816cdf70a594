// The lenient JSON parser: plain JSON, chunk recovery and JSON Lines into the flat node table.
#include "json/json_document.h"

#include "json/json_scan.h"

#include "platform/slices.h"
#include "text/file_io.h"
#include "text/load_memory.h"
#include "text/plain_text.h"
#include "text/sentences.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mv {

namespace detail {

namespace {

inline bool isBlank(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}
inline bool isDigitUnit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Nodes are made available this many at a time (80 KB).
constexpr uint32_t nodeBlock = 4096;

} // namespace

// The parser over one text. The cursor is a pointer passed along and returned (null on
// failure), and the node table's fill state lives in locals inside the loops: kept in members,
// every store into a node (whose fields the compiler cannot tell from them) would force them to
// be read again. The table is a vector whose size runs ahead of the nodes really used: `used_` is
// the count of parsed nodes, the rest up to `limit_` are default nodes waiting to be filled. The
// recursion is one call per nesting level of containers; scalars are parsed in their container's
// loop. A level costs one small frame, so 513 levels fit the loader thread.
class JsonParser {
public:
    JsonParser(const char16_t* text, uint32_t textLength, JsonNodeTable& nodes)
        : text_(text), textLength_(textLength), nodes_(nodes) {
        nodes_.clear();
    }

    // Skips, parses one value over [start, end) with the given parent, skips again and
    // requires the end: the value's index, or -1 (the nodes appended so far stay).
    int32_t parseRange(uint32_t start, uint32_t end, int32_t parent);
    // Parses the whole text as one value without a parent through its structural index, made
    // by `fill`: the value's index, or -1 when the text is not strict JSON (comments are left to
    // parseRange). What it parses, it parses into the nodes parseRange makes. Under a slice
    // plan, at an array that parseRange would slice, it hands the rest of the text over to the
    // parse that follows the text, which goes on with the nodes made so far; a failure after
    // that (followedText) is the failure of parseRange itself.
    int32_t parseIndexed(JsonIndexFill fill);
    bool followedText() const { return followed_; }
    uint32_t size() const { return used_; }
    // Drops the nodes from `count` on, leaving default nodes in their place.
    void truncate(uint32_t count);
    int32_t appendSyntheticArray();
    JsonNode& node(int32_t index) { return base_[index]; }
    // Trims the table to the nodes used.
    void finish() { nodes_.resize(used_); }

    // Lets the parse hand the elements of a long array to slices, as `plan` says (it outlives
    // the parse); without a plan everything is parsed here.
    struct SlicePlan {
        unsigned slices;
        size_t sliceUnits; // the text each slice takes in one round
        size_t minUnits;   // an array is sliced only when this much text is left
        size_t probeUnits; // ... after this much of it has been parsed here
    };
    void planSlices(const SlicePlan* plan) { plan_ = plan; }

    // How a slice's run of array elements ended.
    struct ElementRun {
        enum State : uint8_t { Failed, Closed, Reached, Past };
        State state = Failed;
        const char16_t* at = nullptr; // Closed: the closing bracket; else the next element
        uint32_t elements = 0;
    };
    // Parses elements of an array at `depth` from `p`, each without a parent, up to the
    // array's closing bracket (Closed), or until an element starts at or after `stop` (Reached
    // when exactly there, else Past).
    ElementRun parseElementRun(const char16_t* p, const char16_t* stop, const char16_t* end,
                               int32_t depth, char16_t closer);

private:
    static const char16_t* skip(const char16_t* p, const char16_t* end) {
        // Most calls find a token right away; only blanks and comments take the slow path.
        if (p < end && p[0] > u' ' && p[0] != u'/')
            return p;
        return skipSlow(p, end);
    }
    static const char16_t* skipSlow(const char16_t* p, const char16_t* end);
    static const char16_t* skipBlanks(const char16_t* p, const char16_t* end);
    static const char16_t* skipDigits(const char16_t* p, const char16_t* end);
    static const char16_t* lexNumber(const char16_t* p, const char16_t* end);
    static const char16_t* lexScalar(const char16_t* p, const char16_t* end, JsonKind& kind);
    // A container the indexed parse opened and leaves to the parse that follows the text, just
    // after one of its values.
    struct Opened {
        uint32_t index = 0;                // its node
        uint32_t count = 0;                // the values it holds so far
        const char16_t* sliceAt = nullptr; // where an array's elements go to slices, once set
    };
    // At the opening bracket of a container at `depth` (within the limit); appends its node and
    // those of its contents and returns the cursor past its closer, or null.
    const char16_t* parseContainer(const char16_t* p, int32_t parent, uint32_t keyStart,
                                   int32_t depth) {
        return followContainer<false>(p, parent, keyStart, depth, nullptr);
    }
    // parseContainer, or with `resumed` the rest of the container `opened` from `p`, which is
    // past one of its values and before what follows that (`parent` and `keyStart` unused), as
    // parseContainer would have gone on there. A pointer, so that parseContainer's calls of
    // itself pass no more than a null.
    template <bool resumed>
    const char16_t* followContainer(const char16_t* p, int32_t parent, uint32_t keyStart,
                                    int32_t depth, const Opened* opened);
    const char16_t* parseElementsSliced(const char16_t* p, const char16_t* comma, uint32_t array,
                                        int32_t depth, uint32_t& count);
    void makeRoom(const char16_t* p);
    // Whether an array at its third element, with `left` units of text after it, is one the
    // plan has cut into slices once the probe's units are parsed here: parseContainer slices
    // it there, and the indexed parse hands the rest of the text over to parseContainer.
    bool slicesArray(bool isObject, uint32_t count, int32_t childDepth, size_t left) const {
        return count == 2 && !isObject && plan_ != nullptr && childDepth <= 3 &&
               left >= plan_->minUnits + plan_->probeUnits;
    }
    // A mark no text has: the indexed parse failed.
    static constexpr uint32_t failedMark = ~uint32_t(0);
    // Nor this one: the container has been handed over to the parse that follows the text,
    // which went on past its closer to `followedTo_`. Below failedMark, so that one test after
    // a child container finds both.
    static constexpr uint32_t followedMark = failedMark - 1;
    // Hands the container at `depth` whose node is `index`, with `count` values so far and its
    // slicing point `sliceAt` (~0 when not set), over at unit `from`: followedMark, or
    // failedMark when the text is not JSON from there.
    uint32_t followText(uint32_t from, int32_t depth, uint32_t index, uint32_t count,
                        uint32_t sliceAt);
    // `planned`: under a slice plan, which only large texts have; the parse of the others keeps
    // no test of it between its tokens.
    template <bool planned>
    uint32_t indexedContainer(uint32_t open, int32_t parent, uint32_t keyStart, int32_t depth);
    template <typename Next>
    bool indexedScalar(uint32_t start, JsonKind& kind, uint32_t& tokenEnd, uint32_t& after,
                       Next& next);
    // The next offset of the index, or the text's length once it is used up (or refused).
    uint32_t nextMark() {
        if (mark_ == markEnd_)
            refillMarks();
        return *mark_++;
    }
    void refillMarks();

    const char16_t* text_;
    uint32_t textLength_;
    const char16_t* end_ = nullptr;
    JsonNodeTable& nodes_;
    JsonNode* base_ = nullptr;
    uint32_t used_ = 0;
    uint32_t limit_ = 0;
    const SlicePlan* plan_ = nullptr;
    // Slicing an array that then ends in the first slice only costs threads; after a few such
    // arrays the rest of the document is parsed here.
    int slicingTries_ = 4;
    // The structural index of the indexed parse, made a window of markBlocks blocks of 64 units
    // at a time as the parse reaches it, so that it stays small and in the cache.
    static constexpr size_t markBlocks = IndexWindowUnits / 64;
    std::unique_ptr<uint32_t[]> marks_;
    const uint32_t* mark_ = nullptr;
    const uint32_t* markEnd_ = nullptr;
    size_t markFirst_ = 0; // the first unit the next window indexes
    JsonIndexState indexState_;
    JsonIndexFill indexFill_ = nullptr;
    uint32_t followedTo_ = 0;
    bool followed_ = false; // the indexed parse has handed the text over
};

// Longest separator (comma, blanks, the next element's first unit) that slicing looks for.
constexpr ptrdiff_t maxSeparator = 32;

// Called when every default node is used: another block of the reservation is made available.
// Beyond the reservation the table grows by extrapolating the node density seen so far, so
// that a large document usually reaches its final size in one or two moves; never less than
// doubling, and never more than eight times the nodes that really exist, so a text that only
// looks dense early cannot make us reserve wildly.
void JsonParser::makeRoom(const char16_t* p) {
    size_t capacity = nodes_.capacity();
    if (limit_ == capacity) {
        const size_t size = used_;
        size_t target = size < 1024 ? 1024 : size * 2;
        const size_t position = size_t(p - text_);
        if (position > 0 && size >= 1024) {
            const double perUnit = double(size) / double(position);
            const size_t estimate = size_t(perUnit * double(textLength_) * 1.05) + 1024;
            if (estimate > target)
                target = estimate < size * 8 ? estimate : size * 8;
        }
        nodes_.reserve(target);
        capacity = nodes_.capacity();
    }
    const size_t next = capacity - limit_ > nodeBlock ? size_t(limit_) + nodeBlock : capacity;
    nodes_.resize(next);
    base_ = nodes_.data();
    limit_ = uint32_t(next);
}

void JsonParser::truncate(uint32_t count) {
    // The dropped nodes are written whole again when their places are reused.
    used_ = count;
}

int32_t JsonParser::appendSyntheticArray() {
    if (used_ == limit_)
        makeRoom(text_);
    base_[used_].openContainer(false, 0, 0, -1);
    base_[used_].closeContainer(0, 0);
    return int32_t(used_++);
}

// Blanks come in runs (indentation after a line break), so they are skipped eight at a time.
inline const char16_t* JsonParser::skipBlanks(const char16_t* p, const char16_t* end) {
    // The one space after a colon of pretty-printed text.
    if (end - p >= 2 && p[0] == u' ' && p[1] > u' ')
        return p + 1;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(u' ');
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    const __m128i carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i tab = _mm_set1_epi16(u'\t');
    while (end - p >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, space), _mm_cmpeq_epi16(chunk, lineFeed)),
            _mm_or_si128(_mm_cmpeq_epi16(chunk, carriageReturn), _mm_cmpeq_epi16(chunk, tab)));
        const unsigned other = unsigned(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
        if (other != 0)
            return p + __builtin_ctz(other) / 2;
        p += 8;
    }
#endif
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

const char16_t* JsonParser::skipSlow(const char16_t* p, const char16_t* end) {
    for (;;) {
        p = skipBlanks(p, end);
        if (end - p < 2 || p[0] != u'/')
            return p;
        if (p[1] == u'/') {
            p += 2;
            while (p < end && *p != u'\n')
                ++p;
        } else if (p[1] == u'*') {
            p += 2;
            for (;;) {
                if (end - p < 2)
                    return end;
                if (p[0] == u'*' && p[1] == u'/') {
                    p += 2;
                    break;
                }
                ++p;
            }
        } else {
            return p;
        }
    }
}

} // namespace detail

const char16_t* detail::jsonQuoteOrEscape(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    while (end - p >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, quote), _mm_cmpeq_epi16(chunk, backslash)));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask)) / 2;
        p += 8;
    }
#endif
    while (p < end && *p != u'"' && *p != u'\\')
        ++p;
    return p;
}

// At the opening quote; past the closing quote, or null.
const char16_t* detail::jsonStringEnd(const char16_t* p, const char16_t* end) {
    if (end - p < 2)
        return nullptr;
    ++p;
    for (;;) {
        p = jsonQuoteOrEscape(p, end);
        if (p >= end)
            return nullptr;
        if (*p == u'"')
            return p + 1;
        // A backslash: it needs one more unit, and \u needs four hexadecimal digits.
        if (end - p < 2)
            return nullptr;
        if (p[1] == u'u') {
            if (end - p < 6 || !isHexUnit(p[2]) || !isHexUnit(p[3]) || !isHexUnit(p[4]) ||
                !isHexUnit(p[5]))
                return nullptr;
            p += 6;
        } else {
            p += 2;
        }
    }
}

namespace detail {

namespace {
inline const char16_t* lexString(const char16_t* p, const char16_t* end) {
    return jsonStringEnd(p, end);
}
} // namespace

// Fractions and long integers are runs of digits: eight at a time where the text allows.
inline const char16_t* JsonParser::skipDigits(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi16(u'0');
    const __m128i nine = _mm_set1_epi16(9);
    while (end - p >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // c - '0' as an unsigned 16-bit value is at most 9 exactly for a digit.
        const __m128i over = _mm_subs_epu16(_mm_sub_epi16(chunk, zero), nine);
        const unsigned other =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128()))) ^ 0xFFFFu;
        if (other != 0)
            return p + __builtin_ctz(other) / 2;
        p += 8;
    }
#endif
    while (p < end && isDigitUnit(*p))
        ++p;
    return p;
}

// At '-' or a digit; past the number, or null.
inline const char16_t* JsonParser::lexNumber(const char16_t* p, const char16_t* end) {
    if (*p == u'-')
        ++p;
    if (p >= end || !isDigitUnit(*p))
        return nullptr;
    if (*p == u'0')
        ++p;
    else
        p = skipDigits(p + 1, end);
    if (p < end && *p == u'.') {
        ++p;
        if (p >= end || !isDigitUnit(*p))
            return nullptr;
        p = skipDigits(p + 1, end);
    }
    if (p < end && (*p == u'e' || *p == u'E')) {
        ++p;
        if (p < end && (*p == u'+' || *p == u'-'))
            ++p;
        if (p >= end || !isDigitUnit(*p))
            return nullptr;
        p = skipDigits(p + 1, end);
    }
    return p;
}

// A scalar token at the cursor (not at the end): past it with its kind, or null.
inline const char16_t* JsonParser::lexScalar(const char16_t* p, const char16_t* end,
                                             JsonKind& kind) {
    switch (*p) {
    case u'"':
        kind = JsonKind::String;
        return lexString(p, end);
    case u't':
        kind = JsonKind::Boolean;
        if (end - p >= 4 && p[1] == u'r' && p[2] == u'u' && p[3] == u'e')
            return p + 4;
        return nullptr;
    case u'f':
        kind = JsonKind::Boolean;
        if (end - p >= 5 && p[1] == u'a' && p[2] == u'l' && p[3] == u's' && p[4] == u'e')
            return p + 5;
        return nullptr;
    case u'n':
        kind = JsonKind::Null;
        if (end - p >= 4 && p[1] == u'u' && p[2] == u'l' && p[3] == u'l')
            return p + 4;
        return nullptr;
    default:
        kind = JsonKind::Number;
        if (*p == u'-' || isDigitUnit(*p))
            return lexNumber(p, end);
        return nullptr;
    }
}

template <bool resumed>
const char16_t* JsonParser::followContainer(const char16_t* p, int32_t parent, uint32_t keyStart,
                                            int32_t depth, const Opened* opened) {
    const char16_t* const text = text_;
    const char16_t* const end = end_;
    if (!resumed && used_ == limit_)
        makeRoom(p);
    JsonNode* base = base_;
    uint32_t used = used_;
    uint32_t limit = limit_;
    const uint32_t index = resumed ? opened->index : used++;
    const bool isObject = resumed ? base[index].kind() == JsonKind::Object : *p == u'{';
    const char16_t closer = isObject ? u'}' : u']';
    const int32_t childDepth = depth + 1;
    const uint32_t start = resumed ? base[index].valueStart() : uint32_t(p - text);
    uint32_t count = resumed ? opened->count : 0;
    // Where the elements of an array that has shown itself long go to slices: set at its third
    // element, so that a short array costs no threads.
    const char16_t* sliceAt = resumed ? opened->sliceAt : nullptr;
    if (resumed)
        goto afterValue;
    base[index].openContainer(isObject, keyStart, start, parent);
    p = skip(p + 1, end);
    if (p < end && *p == closer) {
        ++p;
    } else {
        for (;;) {
            {
                uint32_t childKeyStart = 0;
                if (isObject) {
                    if (p >= end || *p != u'"')
                        goto fail;
                    const char16_t* const keyEnd = lexString(p, end);
                    if (keyEnd == nullptr)
                        goto fail;
                    childKeyStart = uint32_t(p - text);
                    p = keyEnd;
                    if (p >= end || *p != u':') {
                        p = skip(p, end);
                        if (p >= end || *p != u':')
                            goto fail;
                    }
                    p = skip(p + 1, end);
                }
                if (p >= end || childDepth > maxJsonDepth)
                    goto fail;
                if (*p == u'{' || *p == u'[') {
                    used_ = used;
                    p = parseContainer(p, int32_t(index), childKeyStart, childDepth);
                    base = base_;
                    used = used_;
                    limit = limit_;
                    if (p == nullptr)
                        return nullptr;
                } else {
                    JsonKind kind;
                    const char16_t* const tokenEnd = lexScalar(p, end, kind);
                    if (tokenEnd == nullptr)
                        goto fail;
                    if (used == limit) {
                        used_ = used;
                        makeRoom(p);
                        base = base_;
                        limit = limit_;
                    }
                    base[used++].setScalar(kind, childKeyStart, uint32_t(p - text),
                                           uint32_t(tokenEnd - p), int32_t(index));
                    p = tokenEnd;
                }
            }
            ++count;
        afterValue:
            p = skip(p, end);
            if (p >= end)
                goto fail;
            if (*p == u',') {
                const char16_t* const comma = p;
                p = skip(p + 1, end);
                if (p < end && *p == closer) {
                    ++p;
                    break;
                }
                if (slicingTries_ > 0 && slicesArray(isObject, count, childDepth, size_t(end - p)))
                    sliceAt = p + plan_->probeUnits;
                if (sliceAt != nullptr && p >= sliceAt && p - comma < maxSeparator &&
                    slicingTries_ > 0) {
                    sliceAt = nullptr;
                    used_ = used;
                    p = parseElementsSliced(p, comma, index, childDepth, count);
                    base = base_;
                    used = used_;
                    limit = limit_;
                    if (p == nullptr)
                        return nullptr;
                    // No element starts with the closer.
                    if (p < end && *p == closer) {
                        ++p;
                        break;
                    }
                }
                continue;
            }
            if (*p != closer)
                goto fail;
            ++p;
            break;
        }
    }
    base[index].closeContainer(count, uint32_t(p - text) - start);
    used_ = used;
    return p;
fail:
    used_ = used;
    return nullptr;
}

JsonParser::ElementRun JsonParser::parseElementRun(const char16_t* p, const char16_t* stop,
                                                   const char16_t* end, int32_t depth,
                                                   char16_t closer) {
    // The loop of parseContainer over an array's elements, with the same checks in the same
    // order, so that a run started at a true element start fails exactly where it would.
    end_ = end;
    ElementRun run;
    for (;;) {
        if (p >= end || depth > maxJsonDepth)
            return run;
        if (*p == u'{' || *p == u'[') {
            p = parseContainer(p, -1, 0, depth);
            if (p == nullptr)
                return run;
        } else {
            JsonKind kind;
            const char16_t* const tokenEnd = lexScalar(p, end, kind);
            if (tokenEnd == nullptr)
                return run;
            if (used_ == limit_)
                makeRoom(p);
            base_[used_++].setScalar(kind, 0, uint32_t(p - text_), uint32_t(tokenEnd - p), -1);
            p = tokenEnd;
        }
        ++run.elements;
        p = skip(p, end);
        if (p >= end)
            return run;
        if (*p == u',') {
            p = skip(p + 1, end);
            if (p < end && *p == closer) {
                run.state = ElementRun::Closed;
                run.at = p;
                return run;
            }
            if (p >= stop) {
                run.state = p == stop ? ElementRun::Reached : ElementRun::Past;
                run.at = p;
                return run;
            }
            continue;
        }
        if (*p != closer)
            return run;
        run.state = ElementRun::Closed;
        run.at = p;
        return run;
    }
}

// At an element of the array `array` (`comma` is the separator before it): parses the
// rest of the array in rounds of slices and returns the cursor at its closing bracket, or at an
// element from which the caller goes on alone, or null when the text is not JSON there. A slice
// cannot know where an element starts without the text before it, so the cuts are guessed: each is
// put where the separator seen before this element recurs (for pretty text a comma, a line break
// and this array's indentation). A guess is trusted only when the slice before, itself started at a
// true element, stops exactly on it; otherwise the slices from there are dropped and the next round
// starts where that slice stopped, which is a true element. The nodes are those the one-threaded
// parse makes, in the same order: the slices' tables are copied into place (each slice copying its
// own during the next round, so that the pages are touched on its thread) with their indices moved.
// Where the guesses keep failing (the separator recurs inside strings, or at other levels of
// compact text), the slices are given up after a few rounds, so that no text makes the work grow by
// more than those rounds.
const char16_t* JsonParser::parseElementsSliced(const char16_t* p, const char16_t* comma,
                                                uint32_t array, int32_t depth, uint32_t& count) {
    const char16_t* const end = end_;
    const std::u16string_view text(text_, textLength_);
    // The separator with the element's first unit and, for a record, its first key: records
    // tend to start alike, and a nested array of records then rarely matches.
    const char16_t* guessEnd = p + 1;
    if (*p == u'{') {
        const char16_t* const key = skip(p + 1, end);
        const char16_t* const keyEnd = key < end && *key == u'"' ? lexString(key, end) : nullptr;
        if (keyEnd != nullptr)
            guessEnd = keyEnd;
    }
    if (guessEnd - comma > maxSeparator)
        guessEnd = comma + maxSeparator;
    const std::u16string_view separator(comma, size_t(guessEnd - comma));
    const size_t elementOffset = size_t(p - comma);
    const unsigned slices = std::max(plan_->slices, 1u);
    const size_t sliceUnits = std::max<size_t>(plan_->sliceUnits, 1);
    nodes_.resize(used_);
    std::vector<JsonNodeTable> tables(slices);
    // Reserved here rather than grown on the workers, whose allocations would each open an
    // arena of the allocator's own that stays with the process.
    for (JsonNodeTable& table : tables)
        table.reserve(std::min(sliceUnits, size_t(end - p)) / 4 + 16);
    std::vector<ElementRun> runs(slices);
    std::vector<const char16_t*> starts;
    std::vector<const char16_t*> stops;
    std::vector<size_t> places; // where the tables of the round before go
    const char16_t* begin = p;
    const char16_t* closedAt = nullptr;
    bool done = false;
    size_t rounds = 0;
    size_t brokenRounds = 0;
    for (;;) {
        starts.clear();
        stops.clear();
        if (!done) {
            starts.push_back(begin);
            for (unsigned k = 1; k < slices; ++k) {
                if (size_t(end - begin) <= sliceUnits * k)
                    break;
                const size_t found = text.find(separator, size_t(begin - text_) + sliceUnits * k);
                if (found == std::u16string_view::npos)
                    break;
                const char16_t* const cut = text_ + found + elementOffset;
                if (cut > starts.back())
                    starts.push_back(cut);
            }
            for (size_t k = 1; k < starts.size(); ++k)
                stops.push_back(starts[k]);
            stops.push_back(size_t(end - begin) > sliceUnits * starts.size()
                                ? begin + sliceUnits * starts.size()
                                : end);
        }
        const size_t parsing = starts.size();
        runSlices(int32_t(std::max(parsing, places.size())), [&](int32_t slice) {
            const auto k = size_t(slice);
            if (k < places.size()) {
                JsonNode* out = nodes_.data() + places[k];
                const auto base = int32_t(places[k]);
                for (const JsonNode& node : tables[k]) {
                    *out = node;
                    out->setParent(node.parent() >= 0 ? node.parent() + base : int32_t(array));
                    ++out;
                }
            }
            if (k >= parsing)
                return;
            JsonParser parser(text_, textLength_, tables[k]);
            runs[k] = parser.parseElementRun(starts[k], stops[k], end, depth, u']');
            parser.finish();
        });
        if (done)
            break;
        places.clear();
        size_t grown = nodes_.size();
        for (size_t k = 0; k < parsing; ++k) {
            const ElementRun& run = runs[k];
            if (run.state == ElementRun::Failed)
                return nullptr;
            places.push_back(grown);
            grown += tables[k].size();
            count += run.elements;
            if (run.state == ElementRun::Closed) {
                closedAt = run.at;
                break;
            }
            if (run.state == ElementRun::Past || k + 1 == parsing) {
                begin = run.at;
                break;
            }
        }
        if (rounds == 0 && closedAt != nullptr && places.size() == 1)
            --slicingTries_;
        ++rounds;
        if (closedAt == nullptr && places.size() * 2 < parsing)
            ++brokenRounds;
        done = closedAt != nullptr || (brokenRounds >= 2 && brokenRounds * 4 > rounds);
        nodes_.resize(grown);
    }
    base_ = nodes_.data();
    used_ = uint32_t(nodes_.size());
    limit_ = used_;
    return closedAt != nullptr ? closedAt : begin;
}

int32_t JsonParser::parseRange(uint32_t start, uint32_t end, int32_t parent) {
    end_ = text_ + end;
    const char16_t* p = skip(text_ + start, end_);
    if (p >= end_)
        return -1;
    const int32_t index = int32_t(used_);
    if (*p == u'{' || *p == u'[') {
        p = parseContainer(p, parent, 0, 0);
    } else {
        JsonKind kind;
        const char16_t* const tokenEnd = lexScalar(p, end_, kind);
        if (tokenEnd == nullptr)
            return -1;
        if (used_ == limit_)
            makeRoom(p);
        base_[used_++].setScalar(kind, 0, uint32_t(p - text_), uint32_t(tokenEnd - p), parent);
        p = tokenEnd;
    }
    if (p == nullptr || skip(p, end_) != end_)
        return -1;
    return index;
}

// The indexed parse. Between two offsets of the index outside a string lie only blanks or the
// rest of a bare token, so the next token is the next offset rather than the end of a search
// that starts where the last token ended: the parse follows the index, and the index is made
// by a pass over the text whose steps do not wait for each other. The checks are those of
// parseContainer in its order, and every mark must be taken by a token, so a text parses here
// only as parseRange would parse it: a comment's slash, or a quote or backslash outside a string
// (after which the index may see strings where there are none), is a mark no token takes, and
// the parse fails there at the latest. The caller then hands the text to parseRange.
void JsonParser::refillMarks() {
    size_t count = 0;
    while (count == 0 && !indexState_.refused && markFirst_ < textLength_) {
        count = indexFill_(text_, textLength_, markFirst_, markBlocks, indexState_, marks_.get());
        markFirst_ += 64 * markBlocks;
    }
    if (count == 0 || indexState_.refused) {
        marks_[0] = textLength_;
        count = 1;
    }
    mark_ = marks_.get();
    markEnd_ = mark_ + count;
}

// At a scalar's first unit, a mark: its kind and end, and the mark after it (`next` gives the
// marks); false when it is no token, or when the text goes on right after it.
template <typename Next>
inline bool JsonParser::indexedScalar(uint32_t start, JsonKind& kind, uint32_t& tokenEnd,
                                      uint32_t& after, Next& next) {
    const char16_t* const text = text_;
    if (text[start] == u'"') {
        // Inside a string only the closing quote is marked.
        const uint32_t close = next();
        if (close >= textLength_)
            return false;
        kind = JsonKind::String;
        tokenEnd = close + 1;
        after = next();
        return true;
    }
    const char16_t* const end = lexScalar(text + start, end_, kind);
    if (end == nullptr)
        return false;
    tokenEnd = uint32_t(end - text);
    after = next();
    return tokenEnd == after || tokenEnd >= textLength_ || isBlank(text[tokenEnd]);
}

// At the opening bracket `open` of a container at `depth`: appends its node and those of its
// contents and returns the mark after its closer, or failedMark when the text is not JSON there,
// or followedMark when the container went to the parse that follows the text on the way.
template <bool planned>
uint32_t JsonParser::indexedContainer(uint32_t open, int32_t parent, uint32_t keyStart,
                                      int32_t depth) {
    const char16_t* const text = text_;
    const uint32_t length = textLength_;
    const bool isObject = text[open] == u'{';
    const char16_t closer = isObject ? u'}' : u']';
    const int32_t childDepth = depth + 1;
    if (used_ == limit_)
        makeRoom(text + open);
    JsonNode* base = base_;
    uint32_t used = used_;
    uint32_t limit = limit_;
    // The index's cursor lives in locals too, for the same reason as the table's fill state.
    const uint32_t* mark = mark_;
    const uint32_t* markEnd = markEnd_;
    const auto next = [&]() {
        if (mark == markEnd) {
            refillMarks();
            mark = mark_;
            markEnd = markEnd_;
        }
        return *mark++;
    };
    const uint32_t index = used++;
    base[index].openContainer(isObject, keyStart, open, parent);
    uint32_t count = 0;
    uint32_t sliceAt = ~uint32_t(0); // where the array goes to the slicing parse, once it is long
    uint32_t followFrom;             // where that parse goes on with this container
    uint32_t tok = next();
    if (tok >= length)
        goto fail;
    if (text[tok] != closer) {
        for (;;) {
            uint32_t childKeyStart = 0;
            if (isObject) {
                if (tok >= length || text[tok] != u'"')
                    goto fail;
                if (next() >= length) // the key's closing quote
                    goto fail;
                childKeyStart = tok;
                tok = next();
                if (tok >= length || text[tok] != u':')
                    goto fail;
                tok = next();
            }
            if (tok >= length || childDepth > maxJsonDepth)
                goto fail;
            if (text[tok] == u'{' || text[tok] == u'[') {
                used_ = used;
                mark_ = mark;
                tok = indexedContainer<planned>(tok, int32_t(index), childKeyStart, childDepth);
                if (__builtin_expect(tok >= followedMark, 0)) {
                    if (!planned || tok == failedMark)
                        return failedMark;
                    // The text is followed from inside the child on: from here too.
                    followFrom = followedTo_;
                    ++count;
                    goto follow;
                }
                base = base_;
                used = used_;
                limit = limit_;
                mark = mark_;
                markEnd = markEnd_;
            } else {
                const uint32_t start = tok;
                JsonKind kind;
                uint32_t tokenEnd;
                if (!indexedScalar(start, kind, tokenEnd, tok, next))
                    goto fail;
                if (used == limit) {
                    used_ = used;
                    makeRoom(text + start);
                    base = base_;
                    limit = limit_;
                }
                base[used++].setScalar(kind, childKeyStart, start, tokenEnd - start,
                                       int32_t(index));
            }
            ++count;
            if (tok >= length)
                goto fail;
            if (text[tok] == u',') {
                tok = next();
                if (tok < length && text[tok] == closer)
                    break;
                // An array that parseContainer would slice (by its rule) goes to that parse
                // where it would slice it, from the comma before (only blanks lie between, or
                // the index would have marked them), since the index has no slices. Not from
                // the text's length, which the index also gives once it refuses the text.
                if (planned) {
                    if (tok < length && slicesArray(isObject, count, childDepth, length - tok))
                        sliceAt = tok + uint32_t(plan_->probeUnits);
                    if (__builtin_expect(tok >= sliceAt, 0) && tok < length) {
                        used_ = used;
                        followFrom = tok - 1;
                        while (text[followFrom] != u',')
                            --followFrom;
                        goto follow;
                    }
                }
                continue;
            }
            if (text[tok] != closer)
                goto fail;
            break;
        }
    }
    base[index].closeContainer(count, tok + 1 - open);
    used_ = used;
    tok = next();
    mark_ = mark;
    return tok;
follow:
    return followText(followFrom, depth, index, count, sliceAt);
fail:
    used_ = used;
    mark_ = mark;
    return failedMark;
}

uint32_t JsonParser::followText(uint32_t from, int32_t depth, uint32_t index, uint32_t count,
                                uint32_t sliceAt) {
    followed_ = true;
    const Opened opened{index, count, sliceAt != ~uint32_t(0) ? text_ + sliceAt : nullptr};
    const char16_t* const p = followContainer<true>(text_ + from, -1, 0, depth, &opened);
    if (p == nullptr)
        return failedMark;
    followedTo_ = uint32_t(p - text_);
    return followedMark;
}

int32_t JsonParser::parseIndexed(JsonIndexFill fill) {
    end_ = text_ + textLength_;
    followed_ = false;
    indexFill_ = fill;
    // One offset per unit of a window (or of a short text's blocks) at most, and the places the
    // fill may write beyond them.
    if (marks_ == nullptr)
        marks_.reset(
            new uint32_t[std::min<size_t>(64 * markBlocks, (size_t(textLength_) + 63) / 64 * 64) +
                         16]);
    mark_ = nullptr;
    markEnd_ = nullptr;
    markFirst_ = 0;
    indexState_ = JsonIndexState{};
    const uint32_t first = nextMark();
    if (first >= textLength_)
        return -1;
    const auto index = int32_t(used_);
    uint32_t after = 0;
    if (text_[first] == u'{' || text_[first] == u'[') {
        after = plan_ != nullptr ? indexedContainer<true>(first, -1, 0, 0)
                                 : indexedContainer<false>(first, -1, 0, 0);
        if (after == failedMark)
            return -1;
        // What follows the value is the other parse's to read too (comments after it).
        if (after == followedMark)
            return skip(text_ + followedTo_, end_) == end_ ? index : -1;
    } else {
        JsonKind kind;
        uint32_t tokenEnd;
        const auto next = [this]() { return nextMark(); };
        if (!indexedScalar(first, kind, tokenEnd, after, next))
            return -1;
        if (used_ == limit_)
            makeRoom(text_ + first);
        base_[used_++].setScalar(kind, 0, first, tokenEnd - first, -1);
    }
    if (after != textLength_ || indexState_.refused)
        return -1;
    return index;
}

namespace {

// Makes `child`, which follows the children node 0 has, the next of them.
void linkToSyntheticArray(JsonParser& parser, int32_t child) {
    parser.node(child).setParent(0);
    parser.node(0).addChildren(1);
}

void clearNodes(JsonNodeTable& nodes) {
    // Release the memory too: a failed parse of a huge text should not keep its table.
    JsonNodeTable().swap(nodes);
}

// With `indexFirst`, the text goes through the indexed parse first, which hands the rest of it
// over at the first array the plan would slice; a text it refuses before that (comments) is
// parsed again from its start.
bool parsePlain(JsonDocument& document, JsonParser& parser, const JsonParser::SlicePlan* plan,
                bool indexFirst) {
    if (indexFirst) {
        parser.planSlices(plan);
        const int32_t value = parser.parseIndexed(bestJsonIndexFill());
        parser.planSlices(nullptr);
        if (value >= 0) {
            document.root = value;
            return true;
        }
        if (parser.followedText())
            return false;
        parser.truncate(0);
    }
    parser.planSlices(plan);
    const int32_t value = parser.parseRange(0, uint32_t(document.text.size()), -1);
    parser.planSlices(nullptr);
    if (value < 0)
        return false;
    document.root = value;
    return true;
}

// The end of the balanced chunk whose opening bracket is at `start` (one past its closer), or
// 0 when the text ends first. Brackets of both types count alike and comments are not seen.
uint32_t balancedChunkEnd(const char16_t* text, uint32_t length, uint32_t start) {
    int64_t depth = 0;
    bool inString = false;
    for (uint32_t p = start; p < length; ++p) {
        const char16_t c = text[p];
        if (inString) {
            if (c == u'\\')
                ++p;
            else if (c == u'"')
                inString = false;
            continue;
        }
        switch (c) {
        case u'"':
            inString = true;
            break;
        case u'{':
        case u'[':
            ++depth;
            break;
        case u'}':
        case u']':
            if (--depth == 0)
                return p + 1;
            break;
        default:
            break;
        }
    }
    return 0;
}

bool recoverChunks(JsonDocument& document, JsonParser& parser) {
    parser.truncate(0);
    parser.appendSyntheticArray();
    const char16_t* text = document.text.data();
    const uint32_t length = uint32_t(document.text.size());
    uint32_t scan = 0;
    for (;;) {
        uint32_t open = scan;
        while (open < length && text[open] != u'{' && text[open] != u'[')
            ++open;
        if (open >= length)
            break;
        const uint32_t chunkEnd = balancedChunkEnd(text, length, open);
        if (chunkEnd == 0)
            break;
        const uint32_t mark = parser.size();
        const int32_t value = parser.parseRange(open, chunkEnd, 0);
        if (value >= 0)
            linkToSyntheticArray(parser, value);
        else
            parser.truncate(mark);
        scan = chunkEnd;
    }
    if (parser.node(0).childCount() == 0)
        return false;
    document.malformed = true;
    if (parser.node(0).childCount() == 1) {
        // Failed chunks leave no nodes, so the one chunk follows node 0.
        const int32_t only = 1;
        parser.node(only).setParent(-1);
        document.root = only;
    } else {
        document.root = 0;
    }
    return true;
}

const char16_t* findLineFeed(const char16_t* from, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    while (end - from >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, lineFeed));
        if (mask != 0)
            return from + __builtin_ctz(unsigned(mask)) / 2;
        from += 8;
    }
#endif
    while (from < end && *from != u'\n')
        ++from;
    return from;
}

// Parses every non-blank line of text[from, to) as a value with parent `parent` (blanks around a
// line trimmed) and hands each value's index to `take`; false at the first line that is not one
// value.
template <typename Take>
bool parseLineRange(JsonParser& parser, const char16_t* text, size_t from, size_t to,
                    int32_t parent, Take&& take) {
    const char16_t* textEnd = text + to;
    const char16_t* lineStart = text + from;
    for (;;) {
        const char16_t* lineFeed = findLineFeed(lineStart, textEnd);
        const char16_t* first = lineStart;
        const char16_t* stop = lineFeed;
        while (first < stop && isBlank(*first))
            ++first;
        while (stop > first && isBlank(stop[-1]))
            --stop;
        if (first < stop) {
            const int32_t value =
                parser.parseRange(uint32_t(first - text), uint32_t(stop - text), parent);
            if (value < 0)
                return false;
            take(value);
        }
        if (lineFeed >= textEnd)
            return true;
        lineStart = lineFeed + 1;
    }
}

bool parseLines(JsonDocument& document, JsonParser& parser) {
    parser.appendSyntheticArray();
    if (!parseLineRange(parser, document.text.data(), 0, document.text.size(), 0,
                        [&](int32_t value) { linkToSyntheticArray(parser, value); }))
        return false;
    if (parser.node(0).childCount() == 0)
        return false;
    document.root = 0;
    return true;
}

// The end of a slice or round that should end near `wanted`: just after the next line feed, or
// the end of the text.
size_t cutAfterLineFeed(const char16_t* text, size_t wanted, size_t end) {
    if (wanted >= end)
        return end;
    const char16_t* lineFeed = findLineFeed(text + wanted, text + end);
    return lineFeed >= text + end ? end : size_t(lineFeed - text) + 1;
}

} // namespace

bool parsePlainSliced(JsonDocument& document, unsigned slices, size_t sliceUnits) {
    document.nodes.clear();
    document.root = -1;
    const JsonParser::SlicePlan plan{slices, sliceUnits, 0, 0};
    JsonParser parser(document.text.data(), uint32_t(document.text.size()), document.nodes);
    const bool ok = parsePlain(document, parser, &plan, false);
    parser.finish();
    return ok;
}

bool parsePlainIndexedSliced(JsonDocument& document, unsigned slices, size_t sliceUnits,
                             size_t probeUnits) {
    document.nodes.clear();
    document.root = -1;
    const JsonParser::SlicePlan plan{slices, sliceUnits, 0, probeUnits};
    JsonParser parser(document.text.data(), uint32_t(document.text.size()), document.nodes);
    const bool ok = parsePlain(document, parser, &plan, true);
    parser.finish();
    return ok;
}

bool parsePlainIndexed(JsonDocument& document, JsonIndexFill fill) {
    document.nodes.clear();
    document.root = -1;
    JsonParser parser(document.text.data(), uint32_t(document.text.size()), document.nodes);
    const int32_t value = parser.parseIndexed(fill);
    if (value < 0) {
        clearNodes(document.nodes);
        return false;
    }
    parser.finish();
    document.root = value;
    return true;
}

bool parseLinesSliced(JsonDocument& document, unsigned slices, size_t sliceUnits) {
    // Every line is a value of its own, so slices of whole lines are parsed on threads of their
    // own into tables of their own, each line's value without a parent. The text goes in rounds,
    // so that the slices' tables stay small and are reused: each slice of a round first copies
    // its table of the round before into its place in the document's table, indices moved and
    // the values put under the synthetic array, and then parses its new lines. Between rounds
    // the places are counted and the table grown, without writing it, so that its pages are
    // first touched by the slices.
    slices = std::max(slices, 1u);
    sliceUnits = std::max<size_t>(sliceUnits, 1);
    JsonNodeTable& nodes = document.nodes;
    nodes.resize(1);
    nodes[0].openContainer(false, 0, 0, -1);
    nodes[0].closeContainer(0, 0);
    const char16_t* text = document.text.data();
    const size_t size = document.text.size();
    std::vector<JsonNodeTable> tables(slices);
    // Reserved here for about one node per four units, rather than grown on the workers, whose
    // allocations would each open an arena of the allocator's own that stays with the process.
    for (JsonNodeTable& table : tables)
        table.reserve(std::min(sliceUnits, size) / 4 + 16);
    std::vector<char> good(slices);
    std::vector<uint32_t> values(slices);
    // Where each slice's table of the round before goes; empty before the first round.
    std::vector<size_t> places;
    uint32_t lines = 0;
    const auto copyTable = [&](size_t k) {
        const JsonNodeTable& table = tables[k];
        JsonNode* out = nodes.data() + places[k];
        const auto base = int32_t(places[k]);
        for (const JsonNode& node : table) {
            *out = node;
            out->setParent(node.parent() >= 0 ? node.parent() + base : 0);
            ++out;
        }
    };
    size_t begin = 0;
    bool more = true;
    while (more) {
        more = begin < size;
        std::vector<size_t> cuts{begin};
        if (more) {
            const size_t end = cutAfterLineFeed(text, begin + sliceUnits * slices, size);
            for (unsigned k = 1; k < slices; ++k) {
                const size_t cut = cutAfterLineFeed(text, begin + (end - begin) / slices * k, end);
                if (cut > cuts.back() && cut < end)
                    cuts.push_back(cut);
            }
            cuts.push_back(end);
        }
        const size_t count = cuts.size() - 1;
        const size_t end = cuts.back();
        runSlices(int32_t(std::max(count, places.size())), [&](int32_t slice) {
            const auto k = size_t(slice);
            if (k < places.size())
                copyTable(k);
            if (k >= count)
                return;
            JsonParser parser(text, uint32_t(end), tables[k]);
            uint32_t found = 0;
            good[k] = parseLineRange(parser, text, cuts[k], cuts[k + 1], -1,
                                     [&found](int32_t) { ++found; });
            values[k] = found;
            parser.finish();
        });
        places.clear();
        size_t grown = nodes.size();
        for (size_t k = 0; k < count; ++k) {
            if (!good[k])
                return false;
            places.push_back(grown);
            grown += tables[k].size();
            lines += values[k];
        }
        nodes.resize(grown);
        begin = end;
    }
    nodes[0].addChildren(lines);
    if (lines == 0)
        return false;
    document.root = 0;
    return true;
}

namespace {

bool extensionSelectsLines(std::u16string_view path) {
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    const std::u16string_view extension = path.substr(dot);
    return equalsAsciiNoCase(extension, u".jsonl") || equalsAsciiNoCase(extension, u".ndjson");
}

// Every node but the root follows an opening bracket or a comma (and, in JSON Lines, a line
// feed), so counting those gives an upper bound that is close for real documents.
size_t countNodeMarks(const char16_t* p, const char16_t* end, bool jsonLines) {
    size_t count = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi16(u',');
    // '[' and '{' differ only in bit 0x20, so one compare finds both.
    const __m128i caseBit = _mm_set1_epi16(0x20);
    const __m128i opener = _mm_set1_epi16(u'{');
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    // Matches count into eight 16-bit lanes (a match is -1), emptied before they can overflow.
    while (end - p >= 8) {
        const char16_t* stop = end - p >= 8 * 0x7FFF ? p + 8 * 0x7FFF : p + ((end - p) & ~7);
        __m128i lanes = _mm_setzero_si128();
        for (; p < stop; p += 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(chunk, comma),
                                       _mm_cmpeq_epi16(_mm_or_si128(chunk, caseBit), opener));
            if (jsonLines)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(chunk, lineFeed));
            lanes = _mm_sub_epi16(lanes, hit);
        }
        alignas(16) uint16_t counts[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(counts), lanes);
        for (const uint16_t lane : counts)
            count += lane;
    }
#endif
    for (; p < end; ++p) {
        const char16_t c = *p;
        count += (c == u',' || c == u'[' || c == u'{' || (jsonLines && c == u'\n')) ? 1 : 0;
    }
    return count;
}

// Texts up to this many units have their table sized from a sample of their start: a table
// this small is cheap to copy once when the sample was too sparse, cheaper than reading the
// whole text once more. Larger texts are counted whole, since moving a big table costs a copy
// and the pages of a second table.
constexpr size_t sampledText = size_t(1) << 22;
constexpr size_t sampleUnits = size_t(1) << 16;

// Reserving the table at once spares the copies of a growing table and the pages they touch.
// The bound can be large for a hostile text (a run of '['), so the reservation is only a wish:
// when the memory is not there, the table grows as the parse really needs it.
void reserveNodes(JsonNodeTable& nodes, const std::u16string& text, bool jsonLines) {
    const char16_t* p = text.data();
    const size_t length = text.size();
    size_t count = 1;
    if (length > sampleUnits && length <= sampledText) {
        // A quarter more than the sample's density, so that a slightly denser rest still fits.
        const size_t marks = countNodeMarks(p, p + sampleUnits, jsonLines);
        count += size_t(double(marks) * double(length) / double(sampleUnits) * 1.25) + 64;
    } else {
        // A large text is counted in slices, one pass over memory on each core.
        const auto slices = size_t(sliceCount(length, ParallelPlainUnits));
        std::vector<size_t> marks(slices);
        runSlices(int32_t(slices), [&](int32_t slice) {
            const auto k = size_t(slice);
            marks[k] = countNodeMarks(p + length / slices * k,
                                      k + 1 == slices ? p + length : p + length / slices * (k + 1),
                                      jsonLines);
        });
        for (const size_t found : marks)
            count += found;
    }
    // Real documents rarely hold more than one node per four units; denser ones (arrays of
    // single digits) grow once more. The cap keeps a hostile run of brackets from asking for
    // much more than the text itself takes.
    const size_t ceiling = length / 4 + 2;
    if (count > ceiling)
        count = ceiling;
    if (count <= nodes.capacity())
        return;
    try {
        nodes.reserve(count);
    } catch (const std::bad_alloc&) {
        // Not an error: the parse grows the table itself.
    }
}

} // namespace
} // namespace detail

bool parseJsonText(JsonDocument& document, std::u16string text, bool jsonLines, int32_t parseMode) {
    document.text = std::move(text);
    document.nodes.clear();
    document.edits.clear();
    document.root = -1;
    document.malformed = false;
    document.jsonLines = jsonLines;
    document.modified = false;
    // Offsets are 32-bit; the file reader keeps texts far below this.
    if (document.text.size() >= size_t(INT32_MAX))
        return false;

    detail::reserveNodes(document.nodes, document.text, jsonLines);
    const auto slices =
        unsigned(detail::sliceCount(document.text.size(), detail::ParallelLinesUnits));
    if (jsonLines && slices > 1) {
        if (detail::parseLinesSliced(document, slices, detail::RoundSliceLinesUnits))
            return true;
        document.root = -1;
        detail::clearNodes(document.nodes);
        return false;
    }
    detail::JsonParser parser(document.text.data(), uint32_t(document.text.size()), document.nodes);
    bool ok = false;
    if (jsonLines) {
        ok = detail::parseLines(document, parser);
    } else {
        // Slices of at least ParallelPlainUnits, each round giving each RoundSlicePlainUnits.
        const auto plainSlices =
            unsigned(detail::sliceCount(document.text.size(), detail::ParallelPlainUnits));
        const detail::JsonParser::SlicePlan plan{plainSlices, detail::RoundSlicePlainUnits,
                                                 detail::ParallelPlainUnits,
                                                 detail::ProbePlainUnits};
        ok = detail::parsePlain(document, parser, plainSlices > 1 ? &plan : nullptr, true);
        if (!ok) {
            document.root = -1;
            if (parseMode != 0)
                ok = detail::recoverChunks(document, parser);
        }
    }
    if (!ok) {
        document.root = -1;
        document.malformed = false;
        detail::clearNodes(document.nodes);
        return false;
    }
    parser.finish();
    return true;
}

std::unique_ptr<JsonDocument> loadJsonDocument(std::u16string_view path, int64_t maxFileSize,
                                               int32_t parseMode, const DecodeOptions& options,
                                               std::u16string& error) {
    auto document = std::make_unique<JsonDocument>();
    std::u16string text;
    if (!readDecodedFile(path, maxFileSize, options, text, document->encoding, error))
        return nullptr;

    // A value follows each ',' and opens each container; a JSON Lines record each line.
    if (!structureFits(text, maxFileSize,
                       {{u',', sizeof(JsonNode)},
                        {u'[', sizeof(JsonNode)},
                        {u'{', sizeof(JsonNode)},
                        {u'\n', sizeof(JsonNode)}},
                       error))
        return nullptr;
    const bool linesByExtension = detail::extensionSelectsLines(path);
    if (parseJsonText(*document, std::move(text), linesByExtension, parseMode))
        return document;
    if (!linesByExtension) {
        text = std::move(document->text);
        if (parseJsonText(*document, std::move(text), true, parseMode))
            return document;
    }
    error = sentence::NotJson;
    return nullptr;
}

} // namespace mv
