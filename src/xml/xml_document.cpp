// The tolerant XML scanner, the document loader and the accessors of the node tables.
#include "xml/xml_document.h"

#include "platform/slices.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MV_XML_SSE2 1
#endif

namespace mv {

namespace detail {
namespace {

constexpr uint32_t NotFound = 0xFFFFFFFFu;

inline bool isBlank(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

// A blank or '/', as one bit test.
inline bool isBlankOrSlash(char16_t c) {
    constexpr uint64_t set = (uint64_t{1} << u' ') | (uint64_t{1} << u'\n') |
                             (uint64_t{1} << u'\r') | (uint64_t{1} << u'\t') |
                             (uint64_t{1} << u'/');
    return c <= u'/' && ((set >> c) & 1) != 0;
}

// What a unit means inside a tag. Quotes are name units to the scanner's rules; they have a
// class of their own only so that the one-pass tag reader can leave odd tags to the full rules.
enum UnitClass : uint8_t { NameUnit = 0, BlankUnit, SlashUnit, EqualsUnit, CloseUnit, QuoteUnit };

struct UnitClasses {
    uint8_t table[128] = {};
    constexpr UnitClasses() {
        table[u' '] = table[u'\t'] = table[u'\n'] = table[u'\r'] = BlankUnit;
        table[u'/'] = SlashUnit;
        table[u'='] = EqualsUnit;
        table[u'>'] = CloseUnit;
        table[u'"'] = table[u'\''] = QuoteUnit;
    }
};
constexpr UnitClasses unitClasses;

inline uint8_t unitClass(char16_t c) {
    return c < 128 ? unitClasses.table[c] : static_cast<uint8_t>(NameUnit);
}

// Ends an element name, a PI target or an attribute name.
inline bool isNameEnd(char16_t c) {
    const uint8_t k = unitClass(c);
    return k != NameUnit && k != QuoteUnit;
}

#ifdef MV_XML_SSE2
inline uint32_t firstBit(uint32_t mask) {
    return static_cast<uint32_t>(__builtin_ctz(mask));
}
#endif

// The first `a` in [from, end), or `end`.
inline uint32_t findUnit(const char16_t* s, uint32_t from, uint32_t end, char16_t a) {
    uint32_t i = from;
#ifdef MV_XML_SSE2
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    for (; i + 8 <= end; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, va)));
        if (mask != 0) {
            return i + firstBit(mask) / 2;
        }
    }
#endif
    for (; i < end; ++i) {
        if (s[i] == a) {
            return i;
        }
    }
    return end;
}

// The first of `a`, `b` or `c` in [from, end), or `end`.
inline uint32_t findAny3(const char16_t* s, uint32_t from, uint32_t end, char16_t a, char16_t b,
                         char16_t c) {
    uint32_t i = from;
#ifdef MV_XML_SSE2
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= end; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)), _mm_cmpeq_epi16(v, vc));
        const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            return i + firstBit(mask) / 2;
        }
    }
#endif
    for (; i < end; ++i) {
        const char16_t u = s[i];
        if (u == a || u == b || u == c) {
            return i;
        }
    }
    return end;
}

// The start of the first occurrence of the three units `pattern` in [from, end), or NotFound.
inline uint32_t findTerminator(const char16_t* s, uint32_t from, uint32_t end,
                               const char16_t* pattern) {
    uint32_t i = from;
    while (end - i >= 3) {
        i = findUnit(s, i, end - 2, pattern[0]);
        if (i >= end - 2) {
            break;
        }
        if (s[i + 1] == pattern[1] && s[i + 2] == pattern[2]) {
            return i;
        }
        ++i;
    }
    return NotFound;
}

// The position of `a` directly followed by `b` in [from, end), or NotFound.
inline uint32_t findPair(const char16_t* s, uint32_t from, uint32_t end, char16_t a, char16_t b) {
    for (uint32_t q = findUnit(s, from, end, a); q + 1 < end; q = findUnit(s, q + 1, end, a)) {
        if (s[q + 1] == b) {
            return q;
        }
    }
    return NotFound;
}

// The end of the name that starts at `from`: the first blank, '/', '=' or '>' (with
// `quoteEnds`, also a quote), or `end`. Most names are short and recur, so their first twelve
// units are tested one by one, four a turn of the loop: the processor runs ahead of that loop while
// it guesses its end right, where each vector step would wait for the search before it. Past them,
// sixteen units are tested a step, narrowed to bytes (a unit above 0xFF becomes 0xFF, one from
// 0x8000 on 0, both name units), each against the few byte values that can end a name: any unit up
// to ' ' (the blanks with the other control units, which are name units) and the punctuation that
// ends names; a control unit that only looked like a blank is passed by the unit-by-unit test.
template <bool quoteEnds>
inline uint32_t findNameEnd(const char16_t* s, uint32_t from, uint32_t end) {
    uint32_t i = from;
#pragma GCC unroll 4
    for (const uint32_t stop = std::min(end, from + 12); i < stop; ++i) {
        const char16_t c = s[i];
        if (c > u'>') {
            continue; // letters and most other units
        }
        const uint8_t k = unitClass(c);
        if (k != NameUnit && (quoteEnds || k != QuoteUnit)) {
            return i;
        }
    }
#ifdef MV_XML_SSE2
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i close = _mm_set1_epi8('>');
    const __m128i dquote = _mm_set1_epi8('"');
    const __m128i squote = _mm_set1_epi8('\'');
    for (; i + 16 <= end; i += 16) {
        const __m128i v =
            _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8)));
        __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, space), v), _mm_cmpeq_epi8(v, slash));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, close)));
        if (quoteEnds) {
            hit = _mm_or_si128(hit,
                               _mm_or_si128(_mm_cmpeq_epi8(v, dquote), _mm_cmpeq_epi8(v, squote)));
        }
        const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            const uint32_t at = i + firstBit(mask);
            const char16_t c = s[at];
            if (c > u' ' ? c <= u'>' : isBlank(c)) {
                return at;
            }
            i = at;
            break;
        }
    }
#endif
    for (; i < end; ++i) {
        const uint8_t k = unitClass(s[i]);
        if (k != NameUnit && (quoteEnds || k != QuoteUnit)) {
            return i;
        }
    }
    return end;
}

// The next '<' at or after `from` (or `end`), and whether a unit other than a blank comes
// before it. The first units are tested one by one for blanks (the indentation between tags
// mostly ends there, on its '<'); blanks are tested only until the first other unit, and the
// rest of the run is a plain search for '<', sixteen units a step.
inline uint32_t findTextEnd(const char16_t* s, uint32_t from, uint32_t end, bool& hasText) {
    uint32_t i = from;
    hasText = false;
    const uint32_t stop = std::min(end, from + 12);
#pragma GCC unroll 4
    for (; i < stop; ++i) {
        if (!isBlank(s[i])) {
            break;
        }
    }
    if (i < end && s[i] == u'<') {
        return i;
    }
    if (i < stop) {
        hasText = true; // on a unit other than a blank, and not '<'
        ++i;
    }
#ifdef MV_XML_SSE2
    const __m128i lt = _mm_set1_epi16(u'<');
    if (!hasText) {
        const __m128i space = _mm_set1_epi16(u' ');
        const __m128i tab = _mm_set1_epi16(u'\t');
        const __m128i lf = _mm_set1_epi16(u'\n');
        const __m128i cr = _mm_set1_epi16(u'\r');
        for (; i + 8 <= end; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const uint32_t ltMask =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lt)));
            const __m128i blank =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, space), _mm_cmpeq_epi16(v, tab)),
                             _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
            const uint32_t textMask = ~static_cast<uint32_t>(_mm_movemask_epi8(blank)) & 0xFFFFu;
            if (ltMask != 0) {
                const uint32_t at = firstBit(ltMask);
                hasText = (textMask & ((1u << at) - 1)) != 0;
                return i + at / 2;
            }
            if (textMask != 0) {
                hasText = true;
                i += 8;
                break;
            }
        }
    }
    if (hasText) {
        for (; i + 16 <= end; i += 16) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
            const __m128i hit = _mm_packs_epi16(_mm_cmpeq_epi16(v0, lt), _mm_cmpeq_epi16(v1, lt));
            const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(hit));
            if (mask != 0) {
                return i + firstBit(mask);
            }
        }
        for (; i < end && s[i] != u'<'; ++i) {
        }
        return i;
    }
#endif
    for (; i < end && s[i] != u'<'; ++i) {
        hasText = hasText || !isBlank(s[i]);
    }
    return i;
}

inline bool startsWith(const char16_t* s, uint32_t at, uint32_t end, const char16_t* lit,
                       uint32_t litLength) {
    return end - at >= litLength && std::memcmp(s + at, lit, litLength * sizeof(char16_t)) == 0;
}

// The numbers of '<' and of '=' in the text.
void countTagsAndEquals(const char16_t* s, uint32_t n, uint64_t& tags, uint64_t& equals) {
    tags = 0;
    equals = 0;
    uint32_t i = 0;
#ifdef MV_XML_SSE2
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i eq = _mm_set1_epi16(u'=');
    while (i + 8 <= n) {
        // Per-lane counters stay far below their 16-bit limit within one block.
        __m128i ltSum = _mm_setzero_si128();
        __m128i eqSum = _mm_setzero_si128();
        const uint32_t blockEnd = n - i >= 8 * 4096 ? i + 8 * 4096 : i + ((n - i) & ~7u);
        for (; i < blockEnd; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            ltSum = _mm_sub_epi16(ltSum, _mm_cmpeq_epi16(v, lt));
            eqSum = _mm_sub_epi16(eqSum, _mm_cmpeq_epi16(v, eq));
        }
        alignas(16) uint16_t ltLanes[8];
        alignas(16) uint16_t eqLanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(ltLanes), ltSum);
        _mm_store_si128(reinterpret_cast<__m128i*>(eqLanes), eqSum);
        for (int k = 0; k < 8; ++k) {
            tags += ltLanes[k];
            equals += eqLanes[k];
        }
    }
#endif
    for (; i < n; ++i) {
        tags += s[i] == u'<';
        equals += s[i] == u'=';
    }
}

// A record's fields as a new record has them, each stored in place: a record made on the stack
// and copied in whole is read back, wide, before its narrower field stores have landed, and
// that stall was the largest cost of a scan of short tags.
inline void clearNode(XmlNode& record) {
    record.kind = XmlKind::Document;
    record.nameStart = 0;
    record.nameLength = 0;
    record.contentStart = 0;
    record.contentLength = 0;
    record.sourceStart = 0;
    record.sourceEnd = 0;
    record.parent = -1;
    record.firstChild = -1;
    record.nextSibling = -1;
    record.childCount = 0;
    record.firstAttribute = -1;
    record.attributeCount = 0;
}
// The tables' storage is not cleared by their allocator: a field added to the record must be
// added above too.
static_assert(sizeof(XmlNode) == 52, "clearNode writes every field of XmlNode");

// One open element. Same-named elements are hard to find by walking the stack when an end tag
// matches nothing deep inside a big document, so open elements of one name bucket are chained:
// a stray end tag then costs the open elements of its bucket, not the whole stack. Most texts
// close every element at the top of the stack, so the chains are made only once an end tag
// first closes an element below the top, and kept from then on.
struct OpenElement {
    int32_t node;
    int32_t lastChild;
    int32_t belowInBucket; // stack position of the next open element of the same bucket, or -1
    uint32_t bucket;
    uint32_t nameStart; // the element's name, also where no node table is kept (ScanMode::Count)
    uint32_t nameLength;
};

constexpr uint32_t BucketCount = 4096;

inline uint32_t nameBucket(const char16_t* s, uint32_t start, uint32_t length) {
    if (length == 0) {
        return 0;
    }
    const uint32_t h = length * 613u + static_cast<uint32_t>(s[start]) * 31u +
                       static_cast<uint32_t>(s[start + length - 1]) * 7u +
                       static_cast<uint32_t>(s[start + length / 2]);
    return h & (BucketCount - 1);
}

// How a scanner keeps what it finds. Whole: the whole text on one thread, appended to the
// document's tables. Count and Write: one slice of the text, from a '<' to the first construct
// that ends at or after the next slice's start, on a thread of its own; Count only counts the
// slice's nodes and attributes, Write writes them into their places in tables sized from the
// counts. A slice links what it opens itself; the nodes it appends while none of its own
// elements is open, and the end tags that close none of them, are left in order to the pass
// that joins the slices (joinSlices).
enum class ScanMode { Whole, Count, Write };

// An end tag that closed none of its slice's elements: the join looks for its element.
struct StrayEndTag {
    uint32_t nameStart;
    uint32_t nameLength;
    uint32_t end;
};

// What one slice found, for the join.
struct SliceScan {
    static constexpr uint32_t EndTagEvent = 0x80000000u;
    uint32_t end = 0;        // where the slice's last construct ended
    uint32_t nodes = 0;      // nodes appended
    uint32_t attributes = 0; // attributes appended
    // An end tag closed none of the slice's open elements, or a table region overflowed: what
    // the whole text's scan would do cannot be told from the slice.
    bool unsure = false;
    // Write: in order, a node appended with none of the slice's elements open (its index), or
    // EndTagEvent | the index of a StrayEndTag.
    std::vector<uint32_t> events;
    std::vector<StrayEndTag> strayEndTags;
    std::vector<OpenElement> open; // the slice's elements still open at its end, outermost first
};

template <ScanMode Mode> class Scanner {
public:
    explicit Scanner(XmlDocument& document)
        : doc_(document), s_(document.text.data()), n_(static_cast<uint32_t>(document.text.size())),
          bucketTop_(BucketCount, -1) {}

    // A slice whose nodes take the indices from `firstNode` (Write: up to `nodeLimit`), its
    // attributes those from `firstAttribute` (up to `attributeLimit`).
    Scanner(XmlDocument& document, SliceScan& slice, uint32_t firstNode, uint32_t nodeLimit,
            uint32_t firstAttribute, uint32_t attributeLimit)
        : doc_(document), s_(document.text.data()), n_(static_cast<uint32_t>(document.text.size())),
          bucketTop_(BucketCount, -1), slice_(&slice), nextNode_(firstNode), nodeLimit_(nodeLimit),
          nextAttribute_(firstAttribute), attributeLimit_(attributeLimit) {}

    // Scans [from, ...) until a construct ends at or after `to`.
    void runSlice(uint32_t from, uint32_t to) {
        const uint32_t firstNode = nextNode_;
        const uint32_t firstAttribute = nextAttribute_;
        uint32_t i = from;
        while (i < to) {
            if (s_[i] != u'<') {
                bool hasText;
                const uint32_t lt = findTextEnd(s_, i, n_, hasText);
                if (hasText) {
                    XmlNode& text = append(XmlKind::Text, i);
                    text.contentStart = i;
                    text.contentLength = lt - i;
                    text.sourceEnd = lt;
                }
                i = lt;
                continue;
            }
            i = markup(i);
        }
        slice_->end = i;
        slice_->nodes = nextNode_ - firstNode;
        slice_->attributes = nextAttribute_ - firstAttribute;
        if constexpr (Mode == ScanMode::Write) {
            slice_->open = open_;
        }
    }

    // Returns whether an element was found at the top level.
    bool run() {
        XmlNode document;
        document.kind = XmlKind::Document;
        document.sourceStart = 0;
        document.sourceEnd = n_;
        doc_.nodes.push_back(document);
        documentLastChild_ = -1;

        uint32_t i = 0;
        while (i < n_) {
            if (s_[i] != u'<') {
                bool hasText;
                const uint32_t lt = findTextEnd(s_, i, n_, hasText);
                if (hasText) {
                    XmlNode& text = append(XmlKind::Text, i);
                    text.contentStart = i;
                    text.contentLength = lt - i;
                    text.sourceEnd = lt;
                }
                i = lt;
                continue;
            }
            i = markup(i);
        }
        if (!open_.empty()) {
            for (const OpenElement& element : open_) {
                doc_.nodes[static_cast<size_t>(element.node)].sourceEnd = n_;
            }
            malformed_ = true;
        }
        doc_.malformed = malformed_;
        return sawTopElement_;
    }

private:
    // The node at `index`: the table's record, or for Count a record that nothing reads.
    XmlNode& node(int32_t index) {
        if constexpr (Mode == ScanMode::Whole) {
            return doc_.nodes[static_cast<size_t>(index)];
        } else if constexpr (Mode == ScanMode::Write) {
            // Past its region (which only a count that disagrees could bring) a slice writes
            // nothing another slice owns.
            return static_cast<uint32_t>(index) < nodeLimit_ ? doc_.nodes.data()[index]
                                                             : scratchNode_;
        } else {
            (void)index;
            return scratchNode_;
        }
    }

    int32_t nodeCount() const {
        if constexpr (Mode == ScanMode::Whole) {
            return static_cast<int32_t>(doc_.nodes.size());
        } else {
            return static_cast<int32_t>(nextNode_);
        }
    }

    // The record of the next node, its fields as the table's records start.
    XmlNode& newNode() {
        if constexpr (Mode == ScanMode::Whole) {
            XmlNode& record = doc_.nodes.emplace_back(); // unwritten
            clearNode(record);
            return record;
        } else if constexpr (Mode == ScanMode::Write) {
            if (nextNode_ >= nodeLimit_) {
                slice_->unsure = true;
                return scratchNode_;
            }
            XmlNode& record = doc_.nodes.data()[nextNode_++];
            clearNode(record); // the sized table's records are unwritten
            return record;
        } else {
            ++nextNode_;
            return scratchNode_;
        }
    }

    uint32_t attributeCount() const {
        if constexpr (Mode == ScanMode::Whole) {
            return static_cast<uint32_t>(doc_.attributes.size());
        } else {
            return nextAttribute_;
        }
    }

    XmlAttribute& newAttribute() {
        // Every field of an attribute is written where it is made.
        if constexpr (Mode == ScanMode::Whole) {
            return doc_.attributes.emplace_back(); // unwritten
        } else if constexpr (Mode == ScanMode::Write) {
            if (nextAttribute_ >= attributeLimit_) {
                slice_->unsure = true;
                return scratchAttribute_;
            }
            return doc_.attributes.data()[nextAttribute_++];
        } else {
            ++nextAttribute_;
            return scratchAttribute_;
        }
    }

    void dropAttributesFrom(uint32_t first) {
        if constexpr (Mode == ScanMode::Whole) {
            doc_.attributes.resize(first);
        } else {
            nextAttribute_ = first;
        }
    }

    // Appends a node with the innermost open element (or the Document) as its parent.
    XmlNode& append(XmlKind kind, uint32_t sourceStart) {
        const int32_t index = nodeCount();
        if constexpr (Mode != ScanMode::Whole) {
            if (open_.empty()) {
                // Its parent is open in an earlier slice, or is the Document: the join links it.
                if constexpr (Mode == ScanMode::Write) {
                    slice_->events.push_back(static_cast<uint32_t>(index));
                }
                XmlNode& node = newNode();
                node.kind = kind;
                node.sourceStart = sourceStart;
                return node;
            }
        }
        int32_t parent = 0;
        int32_t* lastChild = &documentLastChild_;
        if (!open_.empty()) {
            parent = open_.back().node;
            lastChild = &open_.back().lastChild;
        } else if (kind == XmlKind::Element) {
            sawTopElement_ = true;
        }
        XmlNode& parentNode = node(parent);
        if (*lastChild < 0) {
            parentNode.firstChild = index;
        } else {
            node(*lastChild).nextSibling = index;
        }
        ++parentNode.childCount;
        *lastChild = index;

        // Built in place: a record assembled on the stack and copied in whole would be read
        // back before its field stores have landed.
        XmlNode& record = newNode();
        record.kind = kind;
        record.sourceStart = sourceStart;
        record.parent = parent;
        return record;
    }

    // A construct starting with '<' at `at`; returns the position after it.
    uint32_t markup(uint32_t at) {
        const uint32_t next = at + 1;
        if (next < n_ && s_[next] == u'!') {
            if (startsWith(s_, at, n_, u"<!--", 4)) {
                return bodyNode(at, XmlKind::Comment, 4, u"-->");
            }
            if (startsWith(s_, at, n_, u"<![CDATA[", 9)) {
                return bodyNode(at, XmlKind::Cdata, 9, u"]]>");
            }
            return declaration(at);
        }
        if (next < n_ && s_[next] == u'?') {
            return processingInstruction(at);
        }
        return tag(at);
    }

    // A comment or CDATA section: the body runs to the terminator, or to the end of the text
    // when it has none (nothing of the body is dropped then).
    uint32_t bodyNode(uint32_t at, XmlKind kind, uint32_t openerLength, const char16_t* closer) {
        const uint32_t bodyStart = at + openerLength;
        const uint32_t close = findTerminator(s_, bodyStart, n_, closer);
        const uint32_t bodyEnd = close == NotFound ? n_ : close;
        const uint32_t end = close == NotFound ? n_ : close + 3;
        XmlNode& node = append(kind, at);
        node.contentStart = bodyStart;
        node.contentLength = bodyEnd - bodyStart;
        node.sourceEnd = end;
        return end;
    }

    uint32_t processingInstruction(uint32_t at) {
        const uint32_t targetStart = at + 2;
        const uint32_t close = findPair(s_, targetStart, n_, u'?', u'>');
        const uint32_t dataLimit = close == NotFound ? n_ : close;
        const uint32_t end = close == NotFound ? n_ : close + 2;
        uint32_t targetEnd = targetStart;
        while (targetEnd < dataLimit && !isNameEnd(s_[targetEnd])) {
            ++targetEnd;
        }
        const uint32_t targetLength = targetEnd - targetStart;
        if (targetLength == 3 && (s_[targetStart] | 0x20) == u'x' &&
            (s_[targetStart + 1] | 0x20) == u'm' && (s_[targetStart + 2] | 0x20) == u'l') {
            return end; // the XML declaration makes no node
        }
        uint32_t dataStart = targetEnd;
        while (dataStart < dataLimit && isBlank(s_[dataStart])) {
            ++dataStart;
        }
        XmlNode& node = append(XmlKind::ProcessingInstruction, at);
        node.nameStart = targetStart;
        node.nameLength = targetLength;
        node.contentStart = dataStart;
        node.contentLength = dataLimit - dataStart;
        node.sourceEnd = end;
        return end;
    }

    // `<!...>` other than a comment or CDATA: the first '>' outside quotes and brackets ends it.
    uint32_t declaration(uint32_t at) {
        uint32_t i = at + 2;
        int64_t depth = 0;
        uint32_t end = n_;
        while (i < n_) {
            const char16_t c = s_[i];
            if (c == u'"' || c == u'\'') {
                const uint32_t q = findUnit(s_, i + 1, n_, c);
                i = q == n_ ? n_ : q + 1;
                continue;
            }
            // Comments and PIs of an internal subset are not scanned for quotes: an apostrophe
            // in "<!-- doesn't -->" would otherwise swallow the rest of the document.
            if (c == u'<' && depth >= 1 && i + 1 < n_ &&
                (s_[i + 1] == u'?' || startsWith(s_, i, n_, u"<!--", 4))) {
                if (s_[i + 1] == u'!') {
                    const uint32_t close = findTerminator(s_, i + 4, n_, u"-->");
                    i = close == NotFound ? n_ : close + 3;
                } else {
                    const uint32_t close = findPair(s_, i + 2, n_, u'?', u'>');
                    i = close == NotFound ? n_ : close + 2;
                }
                continue;
            }
            if (c == u'[') {
                ++depth;
            } else if (c == u']') {
                --depth;
            } else if (c == u'>' && depth < 1) {
                end = i + 1;
                break;
            }
            ++i;
        }
        if (startsWith(s_, at, n_, u"<!DOCTYPE", 9)) {
            XmlNode& node = append(XmlKind::Doctype, at);
            node.sourceEnd = end;
        }
        return end;
    }

    // The first '>' outside quotes from `from`, or the end of the text.
    uint32_t tagClose(uint32_t from) const {
        uint32_t i = from;
        for (;;) {
            i = findAny3(s_, i, n_, u'>', u'"', u'\'');
            if (i >= n_ || s_[i] == u'>') {
                return i;
            }
            const uint32_t q = findUnit(s_, i + 1, n_, s_[i]);
            if (q >= n_) {
                return n_;
            }
            i = q + 1;
        }
    }

    uint32_t tag(uint32_t at) {
        uint32_t i = at + 1;
        const bool endTag = i < n_ && s_[i] == u'/';
        if (endTag) {
            ++i;
        }
        while (i < n_ && isBlank(s_[i])) {
            ++i;
        }
        const uint32_t nameStart = i;
        if (endTag && !open_.empty()) {
            // Most end tags close the innermost element: its name, then a unit that ends names,
            // is all the name scan would find, and the match is already made.
            const OpenElement& top = open_.back();
            XmlNode& element = node(top.node);
            const uint32_t nameEnd = nameStart + top.nameLength;
            if (nameEnd < n_ && sameName(top, nameStart, top.nameLength)) {
                const char16_t c = s_[nameEnd];
                if (c == u'>') {
                    element.sourceEnd = nameEnd + 1;
                    pop();
                    return nameEnd + 1;
                }
                if (isBlankOrSlash(c) || c == u'=') {
                    const uint32_t gt = tagClose(nameEnd);
                    const uint32_t end = gt < n_ ? gt + 1 : n_;
                    element.sourceEnd = end;
                    pop();
                    return end;
                }
            }
        }
        i = findNameEnd<false>(s_, i, n_);
        const uint32_t nameEnd = i;
        if (endTag) {
            const uint32_t gt = nameEnd < n_ && s_[nameEnd] == u'>' ? nameEnd : tagClose(nameEnd);
            const uint32_t end = gt < n_ ? gt + 1 : n_;
            closeElement(nameStart, nameEnd - nameStart, end);
            return end;
        }

        const int32_t index = nodeCount();
        {
            XmlNode& element = append(XmlKind::Element, at);
            element.nameStart = nameStart;
            element.nameLength = nameEnd - nameStart;
        }
        uint32_t gt = 0;
        if (!readAttributesToClose(index, nameEnd, gt)) {
            gt = tagClose(nameEnd);
            if (nameEnd < gt) {
                parseAttributes(index, nameEnd, gt);
            }
        }
        const uint32_t end = gt < n_ ? gt + 1 : n_;
        node(index).sourceEnd = end;
        uint32_t last = gt;
        while (last > nameEnd && isBlank(s_[last - 1])) {
            --last;
        }
        const bool selfClosing = last > nameEnd && s_[last - 1] == u'/';
        if (!selfClosing) {
            OpenElement& element = pushOpen();
            element.node = index;
            element.lastChild = -1;
            element.nameStart = nameStart;
            element.nameLength = nameEnd - nameStart;
            if (chained_) {
                chain(open_.size() - 1);
            }
        }
        return end;
    }

    bool sameName(const OpenElement& element, uint32_t nameStart, uint32_t nameLength) const {
        if (element.nameLength != nameLength) {
            return false;
        }
        const char16_t* a = s_ + element.nameStart;
        const char16_t* b = s_ + nameStart;
        uint32_t k = 0;
#ifdef MV_XML_SSE2
        // Both names lie inside the text, and the end tag's comes later: when eight units from
        // it are still text, so are eight from the start tag's.
        if (nameStart + 8 <= n_) {
            for (;; k += 8) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
                const uint32_t differ =
                    ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) & 0xFFFFu;
                const uint32_t left = nameLength - k;
                if (left <= 8) {
                    return (differ & ((1u << (2 * left)) - 1)) == 0;
                }
                if (differ != 0) {
                    return false;
                }
                if (nameStart + k + 16 > n_) {
                    k += 8;
                    break;
                }
            }
        }
#endif
        for (; k < nameLength; ++k) {
            if (a[k] != b[k]) {
                return false;
            }
        }
        return true;
    }

    // Reads the attributes of a start tag and finds its closing '>' in one pass. This gives
    // exactly what tagClose and parseAttributes give whenever every quote in the tag opens an
    // attribute value; any other tag (a quote elsewhere, a stray '=', no '>' at all) is left to
    // them, with nothing appended, by returning false.
    bool readAttributesToClose(int32_t element, uint32_t from, uint32_t& gt) {
        const uint32_t first = attributeCount();
        const char16_t* s = s_;
        uint32_t i = from;
        // The text ends in a NUL (a name unit), so the skips below stop at its end unchecked.
        for (;;) {
            char16_t c = s[i];
            while (isBlankOrSlash(c)) {
                c = s[++i];
            }
            if (i >= n_) {
                break;
            }
            if (c == u'>') {
                gt = i;
                const uint32_t count = attributeCount() - first;
                if (count > 0) {
                    XmlNode& record = node(element);
                    record.firstAttribute = static_cast<int32_t>(first);
                    record.attributeCount = count;
                }
                return true;
            }
            if (c == u'"' || c == u'\'' || c == u'=') {
                break;
            }
            const uint32_t nameStart = i;
            i = findNameEnd<true>(s, i, n_);
            if (i >= n_) {
                break;
            }
            c = s[i];
            if (c == u'"' || c == u'\'') {
                break;
            }
            const uint32_t nameEnd = i;
            if (c != u'=') {
                while (isBlank(c)) {
                    c = s[++i];
                }
                if (i >= n_) {
                    break;
                }
                if (c != u'=') {
                    continue; // a name without a value is dropped
                }
            }
            c = s[++i];
            while (isBlank(c)) {
                c = s[++i];
            }
            if (i >= n_) {
                break;
            }
            if (c != u'"' && c != u'\'') {
                continue; // an unquoted value is read as further names
            }
            const uint32_t valueStart = i + 1;
            const uint32_t valueEnd = findUnit(s, valueStart, n_, c);
            if (valueEnd >= n_) {
                break;
            }
            XmlAttribute& attribute = newAttribute();
            attribute.nameStart = nameStart;
            attribute.nameLength = nameEnd - nameStart;
            attribute.valueStart = valueStart;
            attribute.valueLength = valueEnd - valueStart;
            attribute.quote = static_cast<uint16_t>(c);
            i = valueEnd + 1;
        }
        dropAttributesFrom(first);
        return false;
    }

    // A new open element on the stack, default-made. The stack grows out of line, so that the
    // push itself stays small enough to be inlined where tags are read.
    OpenElement& pushOpen() {
        if (open_.size() == open_.capacity()) {
            growOpen();
        }
        return open_.emplace_back();
    }

    __attribute__((noinline)) void growOpen() {
        open_.reserve(open_.capacity() * 2 + 64);
    }

    // Puts the open element at stack position `k` on top of its bucket's chain.
    void chain(size_t k) {
        OpenElement& element = open_[k];
        element.bucket = nameBucket(s_, element.nameStart, element.nameLength);
        element.belowInBucket = bucketTop_[element.bucket];
        bucketTop_[element.bucket] = static_cast<int32_t>(k);
    }

    void pop() {
        if (chained_) {
            bucketTop_[open_.back().bucket] = open_.back().belowInBucket;
        }
        open_.pop_back();
    }

    void closeElement(uint32_t nameStart, uint32_t nameLength, uint32_t end) {
        int32_t found = -1;
        if (!open_.empty() && sameName(open_.back(), nameStart, nameLength)) {
            found = static_cast<int32_t>(open_.size() - 1);
        } else {
            if (!chained_) {
                for (size_t k = 0; k < open_.size(); ++k) {
                    chain(k);
                }
                chained_ = true;
            }
            for (int32_t k = bucketTop_[nameBucket(s_, nameStart, nameLength)]; k >= 0;
                 k = open_[static_cast<size_t>(k)].belowInBucket) {
                if (sameName(open_[static_cast<size_t>(k)], nameStart, nameLength)) {
                    found = k;
                    break;
                }
            }
        }
        if (found < 0) {
            if constexpr (Mode != ScanMode::Whole) {
                if (open_.empty()) {
                    if constexpr (Mode == ScanMode::Write) {
                        slice_->events.push_back(
                            SliceScan::EndTagEvent |
                            static_cast<uint32_t>(slice_->strayEndTags.size()));
                        slice_->strayEndTags.push_back(StrayEndTag{nameStart, nameLength, end});
                    }
                } else {
                    // Whether an earlier slice's element closes, and the slice's own with it,
                    // or nothing does: unknown here.
                    slice_->unsure = true;
                }
                return;
            }
            malformed_ = true;
            return;
        }
        node(open_[static_cast<size_t>(found)].node).sourceEnd = end;
        // Elements left open above it keep the end of their start tag.
        while (static_cast<int32_t>(open_.size()) > found) {
            pop();
        }
    }

    void parseAttributes(int32_t element, uint32_t from, uint32_t to) {
        const uint32_t first = attributeCount();
        uint32_t i = from;
        for (;;) {
            while (i < to && (isBlank(s_[i]) || s_[i] == u'/')) {
                ++i;
            }
            if (i >= to) {
                break;
            }
            const uint32_t nameStart = i;
            while (i < to && !isNameEnd(s_[i])) {
                ++i;
            }
            const uint32_t nameEnd = i;
            if (nameEnd == nameStart) {
                ++i; // on '=' or '>'
                continue;
            }
            while (i < to && isBlank(s_[i])) {
                ++i;
            }
            if (i >= to) {
                break;
            }
            if (s_[i] != u'=') {
                continue;
            }
            ++i;
            while (i < to && isBlank(s_[i])) {
                ++i;
            }
            if (i >= to) {
                break;
            }
            const char16_t quote = s_[i];
            if (quote != u'"' && quote != u'\'') {
                continue; // an unquoted value is read as further names
            }
            const uint32_t valueStart = i + 1;
            const uint32_t valueEnd = findUnit(s_, valueStart, to, quote);
            XmlAttribute& attribute = newAttribute();
            attribute.nameStart = nameStart;
            attribute.nameLength = nameEnd - nameStart;
            attribute.valueStart = valueStart;
            attribute.valueLength = valueEnd - valueStart;
            attribute.quote = static_cast<uint16_t>(quote);
            if (valueEnd >= to) {
                break;
            }
            i = valueEnd + 1;
        }
        const uint32_t count = attributeCount() - first;
        if (count > 0) {
            XmlNode& record = node(element);
            record.firstAttribute = static_cast<int32_t>(first);
            record.attributeCount = count;
        }
    }

    XmlDocument& doc_;
    const char16_t* s_;
    uint32_t n_;
    std::vector<OpenElement> open_;
    std::vector<int32_t> bucketTop_;
    bool chained_ = false; // the open elements are chained in their buckets
    int32_t documentLastChild_ = -1;
    bool malformed_ = false;
    bool sawTopElement_ = false;
    // A slice's scan only.
    SliceScan* slice_ = nullptr;
    uint32_t nextNode_ = 0;
    uint32_t nodeLimit_ = 0;
    uint32_t nextAttribute_ = 0;
    uint32_t attributeLimit_ = 0;
    XmlNode scratchNode_;
    XmlAttribute scratchAttribute_;
};

// Where a slice may start: the first '<' in [from, limit) that opens a tag (not "<!" or "<?")
// at the start of a line, after its indentation; else the first right after a '>'; `limit`
// when there is neither. A cut that still lies inside a comment, a CDATA section or a quoted
// value is found out when the slices are checked.
uint32_t sliceStart(const char16_t* s, uint32_t n, uint32_t from, uint32_t limit) {
    uint32_t afterClose = limit;
    for (uint32_t i = findUnit(s, from, limit, u'<'); i < limit;
         i = findUnit(s, i + 1, limit, u'<')) {
        if (i == 0 || i + 1 >= n || s[i + 1] == u'!' || s[i + 1] == u'?') {
            continue;
        }
        uint32_t k = i;
        while (k > from && (s[k - 1] == u' ' || s[k - 1] == u'\t')) {
            --k;
        }
        if (k > 0 && s[k - 1] == u'\n') {
            return i;
        }
        if (afterClose == limit && s[i - 1] == u'>') {
            afterClose = i;
        }
    }
    return afterClose;
}

// Links the slices' nodes as one scan of the whole text would have: each node a slice appended
// with none of its own elements open goes under the innermost element still open from the
// slices before it (or the Document), each stray end tag looks for its element down that
// stack, and the elements a slice leaves open go on it. False when the stray end tags would
// walk further down the stack than the whole text's scan, with its name buckets, would.
bool joinSlices(XmlDocument& doc, const std::vector<SliceScan>& scans, bool& found) {
    struct Open {
        int32_t node;
        int32_t lastChild;
    };
    std::vector<Open> open;
    XmlNode* nodes = doc.nodes.data();
    const char16_t* s = doc.text.data();
    int32_t documentLastChild = -1;
    bool malformed = false;
    found = false;
    uint64_t steps = doc.text.size() / 4 + 4096;
    for (const SliceScan& scan : scans) {
        for (const uint32_t event : scan.events) {
            if ((event & SliceScan::EndTagEvent) != 0) {
                const StrayEndTag& tag = scan.strayEndTags[event & ~SliceScan::EndTagEvent];
                size_t k = open.size();
                bool matched = false;
                while (k > 0 && !matched) {
                    --k;
                    if (steps-- == 0) {
                        return false;
                    }
                    XmlNode& element = nodes[open[k].node];
                    matched = element.nameLength == tag.nameLength &&
                              std::memcmp(s + element.nameStart, s + tag.nameStart,
                                          tag.nameLength * sizeof(char16_t)) == 0;
                    if (matched) {
                        element.sourceEnd = tag.end;
                        open.resize(k);
                    }
                }
                malformed = malformed || !matched;
                continue;
            }
            const auto index = static_cast<int32_t>(event);
            int32_t parent = 0;
            int32_t* lastChild = &documentLastChild;
            if (!open.empty()) {
                parent = open.back().node;
                lastChild = &open.back().lastChild;
            } else if (nodes[index].kind == XmlKind::Element) {
                found = true;
            }
            XmlNode& parentNode = nodes[parent];
            if (*lastChild < 0) {
                parentNode.firstChild = index;
            } else {
                nodes[*lastChild].nextSibling = index;
            }
            ++parentNode.childCount;
            *lastChild = index;
            nodes[index].parent = parent;
        }
        for (const OpenElement& element : scan.open) {
            open.push_back(Open{element.node, element.lastChild});
        }
    }
    for (const Open& element : open) {
        nodes[element.node].sourceEnd = static_cast<uint32_t>(doc.text.size());
    }
    doc.malformed = malformed || !open.empty();
    return true;
}

// The scan in up to `wanted` slices on as many threads: first each slice counts its nodes and
// attributes, then the tables are sized and each slice writes its records into its own part
// of them, then the slices are joined. The tables are those of one scan of the whole text;
// where the slices cannot be trusted to give them (a slice that starts inside a construct, an
// end tag whose element cannot be told from its slice), the tables are left empty and false
// returned. `used` is the number of slices cut; `found` whether an element is at the top level.
bool scanInSlices(XmlDocument& doc, int32_t wanted, int32_t& used, bool& found) {
    const char16_t* s = doc.text.data();
    const auto n = static_cast<uint32_t>(doc.text.size());
    std::vector<uint32_t> cuts{0};
    for (int32_t k = 1; k < wanted; ++k) {
        const auto from = std::max(static_cast<uint32_t>(uint64_t{n} * static_cast<uint32_t>(k) /
                                                         static_cast<uint32_t>(wanted)),
                                   cuts.back() + 1);
        const auto limit = static_cast<uint32_t>(uint64_t{n} * static_cast<uint32_t>(k + 1) /
                                                 static_cast<uint32_t>(wanted));
        if (from < limit) {
            const uint32_t cut = sliceStart(s, n, from, limit);
            if (cut < limit) {
                cuts.push_back(cut);
            }
        }
    }
    cuts.push_back(n);
    const auto slices = static_cast<int32_t>(cuts.size() - 1);
    used = slices;
    if (slices < 2) {
        return false;
    }
    const auto count = static_cast<size_t>(slices);
    std::vector<SliceScan> counted(count);
    runSlices(slices, [&](int32_t k) {
        const auto slice = static_cast<size_t>(k);
        Scanner<ScanMode::Count> scanner(doc, counted[slice], 0, 0, 0, 0);
        scanner.runSlice(cuts[slice], cuts[slice + 1]);
    });
    std::vector<uint32_t> firstNode(count + 1, 1);
    std::vector<uint32_t> firstAttribute(count + 1, 0);
    for (size_t k = 0; k < count; ++k) {
        // Each slice must start where the one before it stopped, at a construct of its own.
        if (counted[k].unsure || counted[k].end != cuts[k + 1] ||
            uint64_t{firstNode[k]} + counted[k].nodes > 0x7FFFFFFFu ||
            uint64_t{firstAttribute[k]} + counted[k].attributes > 0x7FFFFFFFu) {
            return false;
        }
        firstNode[k + 1] = firstNode[k] + counted[k].nodes;
        firstAttribute[k + 1] = firstAttribute[k] + counted[k].attributes;
    }
    doc.nodes.resize(firstNode[count]);
    doc.attributes.resize(firstAttribute[count]);
    XmlNode& document = doc.nodes[0];
    document = XmlNode{};
    document.kind = XmlKind::Document;
    document.sourceStart = 0;
    document.sourceEnd = n;
    std::vector<SliceScan> written(count);
    runSlices(slices, [&](int32_t k) {
        const auto slice = static_cast<size_t>(k);
        Scanner<ScanMode::Write> scanner(doc, written[slice], firstNode[slice],
                                         firstNode[slice + 1], firstAttribute[slice],
                                         firstAttribute[slice + 1]);
        scanner.runSlice(cuts[slice], cuts[slice + 1]);
    });
    bool same = true;
    for (size_t k = 0; k < count; ++k) {
        same = same && !written[k].unsure && written[k].nodes == counted[k].nodes &&
               written[k].attributes == counted[k].attributes;
    }
    if (!same || !joinSlices(doc, written, found)) {
        doc.nodes.clear();
        doc.attributes.clear();
        doc.malformed = false;
        return false;
    }
    return true;
}

// The scan of the whole text, in up to `slices` slices where they can be trusted. Returns
// whether an element is at the top level.
bool scanText(XmlDocument& document, int32_t slices, int32_t& used) {
    bool found = false;
    if (slices > 1 && scanInSlices(document, slices, used, found)) {
        return found;
    }
    used = 1;
    // Markup nodes start at a '<', so a count of them sizes the node table close to its final
    // size: text runs mostly pair with end tags, which make no node. Nearly every '=' is an
    // attribute's. A table that outgrows its reservation is copied, and for that moment both
    // copies count in the load's peak, so a text counted whole reserves the bounds themselves:
    // every node but a Text node starts at its own '<', every Text node ends before its own '<'
    // (or at the end), and every attribute has its '='. Pages reserved but never written cost
    // no memory; a reservation the system refuses just leaves the tables to grow.
    // Counting a long text whole would cost a pass of its own: windows spread over it are a
    // good sample, and an eighth more is reserved than they promise.
    const uint32_t length = static_cast<uint32_t>(document.text.size());
    constexpr uint32_t windows = 4;
    constexpr uint32_t window = 1u << 16;
    uint64_t tags = 0;
    uint64_t equals = 0;
    uint64_t nodeBound = 0;
    uint64_t attributeBound = 0;
    if (length <= windows * window) {
        countTagsAndEquals(document.text.data(), length, tags, equals);
        nodeBound = 2 * tags + 2;
        attributeBound = equals;
    } else {
        for (uint32_t k = 0; k < windows; ++k) {
            const uint32_t from =
                static_cast<uint32_t>(uint64_t{length - window} * k / (windows - 1));
            uint64_t windowTags = 0;
            uint64_t windowEquals = 0;
            countTagsAndEquals(document.text.data() + from, window, windowTags, windowEquals);
            tags += windowTags;
            equals += windowEquals;
        }
        const uint64_t sampled = uint64_t{windows} * window;
        nodeBound = tags * length / sampled * 9 / 8 + 2;
        // An attribute takes at least four units.
        attributeBound = std::min<uint64_t>(equals * length / sampled * 9 / 8, length / 4);
    }
    try {
        document.nodes.reserve(static_cast<size_t>(nodeBound));
        document.attributes.reserve(static_cast<size_t>(attributeBound + 16));
    } catch (const std::bad_alloc&) {
    }
    Scanner<ScanMode::Whole> scanner(document);
    return scanner.run();
}

bool validNode(const XmlDocument& document, int32_t node) {
    return node >= 0 && static_cast<size_t>(node) < document.nodes.size();
}

bool validAttribute(const XmlDocument& document, int32_t attribute) {
    return attribute >= 0 && static_cast<size_t>(attribute) < document.attributes.size();
}

std::u16string range(const XmlDocument& document, uint32_t start, uint32_t length) {
    if (start > document.text.size()) {
        return {};
    }
    return document.text.substr(start, length);
}

// Walks the subtree iteratively, so a deeply nested element cannot exhaust the stack.
void appendElementText(const XmlDocument& document, int32_t element, std::u16string& out) {
    const auto& nodes = document.nodes;
    int32_t child = nodes[static_cast<size_t>(element)].firstChild;
    while (child >= 0) {
        const XmlNode& node = nodes[static_cast<size_t>(child)];
        bool descend = false;
        if (node.kind == XmlKind::Text || node.kind == XmlKind::Cdata) {
            out += nodeValue(document, child);
        } else if (node.kind == XmlKind::Element) {
            descend = node.firstChild >= 0;
        }
        if (descend) {
            child = node.firstChild;
            continue;
        }
        // Next in document order within the subtree of `element`.
        int32_t at = child;
        while (at != element && nodes[static_cast<size_t>(at)].nextSibling < 0) {
            at = nodes[static_cast<size_t>(at)].parent;
        }
        child = at == element ? -1 : nodes[static_cast<size_t>(at)].nextSibling;
    }
}

// The value of a numeric reference body (after '#'), or -1 when it is none or above U+10FFFF.
int64_t numericReference(const char16_t* body, size_t length) {
    size_t i = 0;
    int base = 10;
    if (length > 0 && (body[0] == u'x' || body[0] == u'X')) {
        base = 16;
        i = 1;
    }
    if (i >= length) {
        return -1;
    }
    int64_t value = 0;
    for (; i < length; ++i) {
        const char16_t c = body[i];
        int digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return -1;
        }
        value = value * base + digit;
        if (value > 0x10FFFF) {
            return -1; // no character: left as written
        }
    }
    return value;
}

} // namespace
} // namespace detail

namespace detail {

bool parseXmlTextInSlices(XmlDocument& document, std::u16string text, int32_t slices,
                          int32_t& used) {
    used = 1;
    document.text = std::move(text);
    document.nodes.clear();
    document.attributes.clear();
    document.nodeEdits.clear();
    document.attributeEdits.clear();
    document.root = -1;
    document.malformed = false;
    document.modified = false;
    // Offsets are 32-bit; a longer text cannot be described by the tables.
    if (document.text.size() >= 0xFFFFFFFFu) {
        return false;
    }
    if (!scanText(document, slices, used)) {
        document.nodes.clear();
        document.attributes.clear();
        document.nodes.shrink_to_fit();
        document.attributes.shrink_to_fit();
        document.malformed = false;
        document.root = -1;
        return false;
    }
    document.root = 0;
    return true;
}

} // namespace detail

bool parseXmlText(XmlDocument& document, std::u16string text) {
    // Each slice is scanned twice (counted, then written), so slices gain only on four usable
    // cores or more, and only where the scan is long beside what starting their threads costs:
    // on a machine whose cores are all busy, a new thread can wait for a core about as long as
    // a one-threaded scan of a few megabytes takes. There a text of 4.7 M units took twice as
    // long in slices as on one thread, one of 9.6 M units about as long, one of 19 M units
    // less than half; with the cores free, slices took 0.38 of the time from 9.6 M units on.
    int32_t slices = 1;
    if (text.size() >= detail::SlicedScanUnits && detail::usableCores() >= 4) {
        slices = detail::sliceCount(text.size(), detail::SlicedScanUnits / 8);
    }
    int32_t used = 0;
    return detail::parseXmlTextInSlices(document, std::move(text), slices, used);
}

std::u16string rawName(const XmlDocument& document, int32_t node) {
    if (!detail::validNode(document, node)) {
        return {};
    }
    const XmlNode& n = document.nodes[static_cast<size_t>(node)];
    return detail::range(document, n.nameStart, n.nameLength);
}

std::u16string_view nodeNameView(const XmlDocument& document, int32_t node) {
    if (!detail::validNode(document, node)) {
        return {};
    }
    const XmlNode& n = document.nodes[static_cast<size_t>(node)];
    switch (n.kind) {
    case XmlKind::Document:
        return u"#DOCUMENT";
    case XmlKind::Text:
        return u"#TEXT";
    case XmlKind::Comment:
        return u"#COMMENT";
    case XmlKind::Cdata:
        return u"#CDATA";
    default:
        if (n.nameStart > document.text.size()) {
            return {};
        }
        return std::u16string_view(document.text).substr(n.nameStart, n.nameLength);
    }
}

std::u16string nodeName(const XmlDocument& document, int32_t node) {
    return std::u16string(nodeNameView(document, node));
}

std::u16string attributeName(const XmlDocument& document, int32_t attribute) {
    if (!detail::validAttribute(document, attribute)) {
        return {};
    }
    const XmlAttribute& a = document.attributes[static_cast<size_t>(attribute)];
    return detail::range(document, a.nameStart, a.nameLength);
}

std::u16string attributeValue(const XmlDocument& document, int32_t attribute) {
    if (!detail::validAttribute(document, attribute)) {
        return {};
    }
    const auto edit = document.attributeEdits.find(attribute);
    if (edit != document.attributeEdits.end()) {
        return edit->second;
    }
    const XmlAttribute& a = document.attributes[static_cast<size_t>(attribute)];
    if (a.valueStart > document.text.size()) {
        return {};
    }
    return decodeXmlEntities(
        std::u16string_view(document.text).substr(a.valueStart, a.valueLength));
}

std::u16string nodeValue(const XmlDocument& document, int32_t node) {
    if (!detail::validNode(document, node)) {
        return {};
    }
    const auto edit = document.nodeEdits.find(node);
    if (edit != document.nodeEdits.end()) {
        return edit->second;
    }
    const XmlNode& n = document.nodes[static_cast<size_t>(node)];
    switch (n.kind) {
    case XmlKind::Element:
        return elementText(document, node);
    case XmlKind::Text:
        if (n.contentStart > document.text.size()) {
            return {};
        }
        return decodeXmlEntities(
            std::u16string_view(document.text).substr(n.contentStart, n.contentLength));
    case XmlKind::Comment:
    case XmlKind::Cdata:
    case XmlKind::ProcessingInstruction:
        return detail::range(document, n.contentStart, n.contentLength);
    default:
        return {};
    }
}

std::u16string elementText(const XmlDocument& document, int32_t element) {
    std::u16string out;
    if (detail::validNode(document, element) &&
        document.nodes[static_cast<size_t>(element)].kind == XmlKind::Element) {
        detail::appendElementText(document, element, out);
    }
    return out;
}

std::vector<int32_t> childIndices(const XmlDocument& document, int32_t node) {
    std::vector<int32_t> children;
    if (!detail::validNode(document, node)) {
        return children;
    }
    children.reserve(document.nodes[static_cast<size_t>(node)].childCount);
    for (int32_t c = document.nodes[static_cast<size_t>(node)].firstChild; c >= 0;
         c = document.nodes[static_cast<size_t>(c)].nextSibling) {
        children.push_back(c);
    }
    return children;
}

bool hasNonTextChild(const XmlDocument& document, int32_t element) {
    if (!detail::validNode(document, element)) {
        return false;
    }
    for (int32_t c = document.nodes[static_cast<size_t>(element)].firstChild; c >= 0;
         c = document.nodes[static_cast<size_t>(c)].nextSibling) {
        if (document.nodes[static_cast<size_t>(c)].kind != XmlKind::Text) {
            return true;
        }
    }
    return false;
}

int32_t rootElement(const XmlDocument& document) {
    if (document.nodes.empty()) {
        return -1;
    }
    for (int32_t c = document.nodes[0].firstChild; c >= 0;
         c = document.nodes[static_cast<size_t>(c)].nextSibling) {
        if (document.nodes[static_cast<size_t>(c)].kind == XmlKind::Element) {
            return c;
        }
    }
    return -1;
}

std::u16string decodeXmlEntities(std::u16string_view text) {
    std::u16string out;
    const size_t n = text.size();
    size_t amp = text.find(u'&');
    if (amp == std::u16string_view::npos) {
        return std::u16string(text);
    }
    out.reserve(n);
    size_t copied = 0;
    while (amp != std::u16string_view::npos) {
        out.append(text.data() + copied, amp - copied);
        copied = amp;
        // The name between '&' and ';' is at most 31 units.
        size_t semi = std::u16string_view::npos;
        for (size_t k = amp + 1; k < n && k <= amp + 32; ++k) {
            if (text[k] == u';') {
                semi = k;
                break;
            }
        }
        bool replaced = false;
        if (semi != std::u16string_view::npos) {
            const std::u16string_view name = text.substr(amp + 1, semi - amp - 1);
            if (name == u"amp") {
                out += u'&';
                replaced = true;
            } else if (name == u"lt") {
                out += u'<';
                replaced = true;
            } else if (name == u"gt") {
                out += u'>';
                replaced = true;
            } else if (name == u"quot") {
                out += u'"';
                replaced = true;
            } else if (name == u"apos") {
                out += u'\'';
                replaced = true;
            } else if (!name.empty() && name[0] == u'#') {
                const int64_t value = detail::numericReference(name.data() + 1, name.size() - 1);
                if (value >= 0x10000) {
                    const uint32_t v = static_cast<uint32_t>(value) - 0x10000;
                    out += static_cast<char16_t>(0xD800 + (v >> 10));
                    out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
                    replaced = true;
                } else if (value >= 0) {
                    out += static_cast<char16_t>(value);
                    replaced = true;
                }
            }
        }
        if (replaced) {
            copied = semi + 1;
        } else {
            out += u'&';
            copied = amp + 1;
        }
        amp = text.find(u'&', copied);
    }
    out.append(text.data() + copied, n - copied);
    return out;
}

} // namespace mv
