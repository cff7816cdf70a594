// libFuzzer target: decoding arbitrary bytes with every option, and encoding the text back; the
// fast UTF-8 decoders against a plain one.
#include "platform/utf8_codec.h"
#include "reference_utf8.h"
#include "text/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char16_t* const ForcedNames[] = {u"", u"UTF-8", u"UTF-16LE", u"UTF-16BE", u"ANSI", u"utf-8"};
const uint32_t AnsiCodePages[] = {0, 1250, 1251, 1252, 932, 936, 950, 28591, 20866, 8859};

// The whole input as UTF-8: the strict decoder accepts exactly the well-formed inputs and then
// gives the plain decoder's text, and the replacing decoder always gives it.
// Every form of the strict decoder that the processor has gives the same answer.
void compareUtf8Decoders(const uint8_t* data, size_t size) {
    using mv::platform::detail::Utf8Decoder;
    bool valid = false;
    const std::u16string expected = mv::test::referenceUtf8Decode(data, size, valid);
    const char* bytes = reinterpret_cast<const char*>(data);
    if (mv::platform::detail::utf8ToText(bytes, size) != expected) {
        std::abort();
    }
    const Utf8Decoder best = mv::platform::detail::utf8DecoderInUse();
    for (const Utf8Decoder form :
         {Utf8Decoder::Scalar, Utf8Decoder::Ssse3, Utf8Decoder::Avx2, Utf8Decoder::Avx512}) {
        if (static_cast<int>(form) > static_cast<int>(best)) {
            break;
        }
        mv::platform::detail::capUtf8Decoder(form);
        std::u16string strict;
        if (mv::platform::detail::utf8ToTextStrict(bytes, size, strict) != valid ||
            (valid && strict != expected)) {
            std::abort();
        }
    }
    mv::platform::detail::capUtf8Decoder(Utf8Decoder::Avx512);
    // Straight into a buffer at an alignment that the input chooses, and nothing written past
    // the units asked for.
    const size_t units = valid ? expected.size() : size;
    const size_t shift = size == 0 ? 0 : data[size - 1] % 32;
    std::vector<char16_t> buffer(units + shift + 64, u'#');
    if (mv::platform::detail::decodeUtf8StrictInto(bytes, size, buffer.data() + shift, units) !=
            valid ||
        (valid && std::u16string(buffer.data() + shift, units) != expected) ||
        std::any_of(buffer.begin() + static_cast<std::ptrdiff_t>(shift + units), buffer.end(),
                    [](char16_t unit) { return unit != u'#'; })) {
        std::abort();
    }
    // The sliced decoder, with slices small enough to fall inside the input's characters.
    const unsigned slices = size < 64 ? 2 : 2 + static_cast<unsigned>(data[0] % 3);
    std::u16string sliced = u"x";
    if (mv::platform::detail::appendUtf8StrictSliced(bytes, size, sliced, slices) != valid ||
        (valid && sliced != u"x" + expected)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the options; the rest is the file.
    compareUtf8Decoders(data, size);
    if (size == 0) {
        return 0;
    }
    const uint8_t control = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    mv::DecodeOptions options;
    options.forcedEncoding = ForcedNames[control % 6];
    options.ansiCodePage = AnsiCodePages[(control / 6) % 10];
    options.readXmlDeclaration = (control & 0x80) != 0;
    mv::TextEncoding encoding;
    const std::u16string text = mv::decodeText(bytes, length, options, encoding);
    if (text.size() > length) {
        std::abort(); // no encoding makes more units than bytes
    }
    (void)mv::xmlDeclaredEncoding(bytes, length);
    (void)mv::codePageByName(
        std::u16string(reinterpret_cast<const char16_t*>(data), size / 2 > 16 ? 16 : size / 2));

    std::string back;
    const bool encoded = mv::encodeText(text, encoding, back);
    // Detected UTF-16 with its mark comes back byte for byte (but for an odd last byte).
    if (options.forcedEncoding.empty() && encoding.hasBom && encoding.name == u"UTF-16LE") {
        if (!encoded || back.size() != length - (length % 2) ||
            std::memcmp(back.data(), bytes, back.size()) != 0) {
            std::abort();
        }
    }
    // Strictly well-formed UTF-8 survives the round trip unchanged.
    if (options.forcedEncoding.empty() && encoding.name == u"UTF-8" && encoded &&
        text.find(u'\uFFFD') == std::u16string::npos) {
        const size_t skip = encoding.hasBom ? 3 : 0;
        if (back.size() != length ||
            std::memcmp(back.data() + skip, bytes + skip, length - skip) != 0) {
            std::abort();
        }
    }
    return 0;
}
