// Loading an XML file: read under the size limit, decode, check that the markup fits, scan.
#include "xml/xml_document.h"

#include "platform/platform.h"
#include "text/file_io.h"
#include "text/sentences.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mv {

namespace {

// The numbers of '<' and of '=' in the text: one pass, eight units a step.
void countMarkup(const char16_t* s, size_t n, uint64_t& tags, uint64_t& equals) {
    tags = 0;
    equals = 0;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi16(static_cast<short>(u'<'));
    const __m128i eq = _mm_set1_epi16(static_cast<short>(u'='));
    const __m128i ones = _mm_set1_epi16(1);
    const auto sum = [&](__m128i counts) {
        // Eight 16-bit counts to four 32-bit sums, then one.
        const __m128i pairs = _mm_madd_epi16(counts, ones);
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), pairs);
        return static_cast<uint64_t>(lanes[0]) + static_cast<uint64_t>(lanes[1]) +
               static_cast<uint64_t>(lanes[2]) + static_cast<uint64_t>(lanes[3]);
    };
    while (i + 8 <= n) {
        // A 16-bit lane counts at most one match a step: flush before it could overflow.
        const size_t end = std::min(n - (n - i) % 8, i + size_t{8} * 32767);
        __m128i t = _mm_setzero_si128();
        __m128i e = _mm_setzero_si128();
        for (; i < end; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            t = _mm_sub_epi16(t, _mm_cmpeq_epi16(v, lt));
            e = _mm_sub_epi16(e, _mm_cmpeq_epi16(v, eq));
        }
        tags += sum(t);
        equals += sum(e);
    }
#endif
    for (; i < n; ++i) {
        tags += s[i] == u'<';
        equals += s[i] == u'=';
    }
}

// A file of tiny elements needs far more for its node table than its text: a 1 GB file of
// `<a/>` makes 250 million nodes. Such a file is refused before the scan, when what its markup
// needs (a node a '<', an attribute an '=', beside the text) is beyond twice what the limit
// sentence promises (4x the limit), or beyond the physical memory.
bool markupFits(const std::u16string& text, int64_t limit, std::u16string& error) {
    uint64_t allowed = limit >= 1 ? 8 * static_cast<uint64_t>(limit) : 0;
    uint64_t memory = 0;
    if (platform::physicalMemory(memory)) {
        allowed = allowed == 0 ? memory : std::min(allowed, memory);
    }
    const uint64_t units = text.size();
    const uint64_t textBytes = units * sizeof(char16_t);
    // No file can make more nodes than units, nor more attributes than a quarter of them: a
    // small file need not be counted.
    const uint64_t worst = textBytes + units * sizeof(XmlNode) + units / 4 * sizeof(XmlAttribute);
    if (allowed == 0 || worst <= allowed) {
        return true;
    }
    uint64_t tags = 0;
    uint64_t equals = 0;
    countMarkup(text.data(), text.size(), tags, equals);
    const uint64_t expected =
        textBytes + tags * sizeof(XmlNode) + std::min(equals, units / 4) * sizeof(XmlAttribute);
    if (expected <= allowed) {
        return true;
    }
    error = u"The file could not be loaded because its markup would need more memory than the "
            u"size limit allows.\r\nExpected memory use: " +
            formatByteSize(static_cast<int64_t>(expected)) + u"\r\nMemory allowed: " +
            formatByteSize(static_cast<int64_t>(allowed)) +
            u"\r\n\r\nRaise max-file-size in mirovel.ini to open it (a file of many tiny "
            u"elements may use up to 8x the limit).";
    return false;
}

} // namespace

std::unique_ptr<XmlDocument> loadXmlDocument(std::u16string_view path, int64_t maxFileSize,
                                             const DecodeOptions& options, std::u16string& error) {
    error.clear();
    auto document = std::make_unique<XmlDocument>();
    document->root = -1;
    std::u16string text;
    if (!readDecodedFile(path, maxFileSize, options, text, document->encoding, error)) {
        return nullptr;
    }
    if (!markupFits(text, maxFileSize, error)) {
        return nullptr;
    }
    if (!parseXmlText(*document, std::move(text))) {
        error = sentence::NotXml;
        return nullptr;
    }
    return document;
}

} // namespace mv
