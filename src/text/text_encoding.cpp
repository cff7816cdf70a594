// Decoding a file's bytes (marks, UTF-16 without a mark, the UTF-8 test, the ANSI code page, an
// XML declaration) and encoding text back for saving.
#include "text/text_encoding.h"

#include "platform/platform.h"
#include "platform/utf8_codec.h"
#include "text/plain_text.h"

#include <cstdint>
#include <cstring>

namespace mv {

namespace {

struct NamedCodePage {
    const char* name;
    uint32_t codePage;
};

constexpr NamedCodePage CodePageNames[] = {
    {"utf-8", 65001},       {"utf8", 65001},        {"us-ascii", 20127},    {"ascii", 20127},
    {"iso-8859-1", 28591},  {"latin1", 28591},      {"iso-8859-2", 28592},  {"latin2", 28592},
    {"iso-8859-5", 28595},  {"iso-8859-7", 28597},  {"iso-8859-9", 28599},  {"iso-8859-15", 28605},
    {"windows-1250", 1250}, {"cp1250", 1250},       {"windows-1251", 1251}, {"cp1251", 1251},
    {"windows-1252", 1252}, {"cp1252", 1252},       {"windows-1253", 1253}, {"windows-1254", 1254},
    {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258},
    {"cp852", 852},         {"ibm852", 852},        {"cp866", 866},         {"ibm866", 866},
    {"koi8-r", 20866},      {"koi8-u", 21866},      {"shift_jis", 932},     {"sjis", 932},
    {"euc-jp", 20932},      {"euc-kr", 51949},      {"gb2312", 936},        {"gbk", 936},
    {"gb18030", 54936},     {"big5", 950},
};

bool startsWith(const unsigned char* bytes, size_t length, const char* mark, size_t markLength) {
    return length >= markLength && std::memcmp(bytes, mark, markLength) == 0;
}

// The lenient UTF-8 test of detection: overlong forms and surrogates pass, leads up to F7 too.
bool looksLikeUtf8(const unsigned char* bytes, size_t length) {
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        size_t need;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            need = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            need = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            need = 3;
        } else {
            return false;
        }
        if (i + need >= length) {
            return false;
        }
        for (size_t k = 1; k <= need; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += need + 1;
    }
    return true;
}

std::u16string decodeUtf16(const unsigned char* bytes, size_t length, bool bigEndian) {
    if (!bigEndian) {
        // Appending copies the units straight into the string, where sizing it first would
        // write the whole text twice (the zero fill, then the copy). The copy is a memcpy, so
        // only the alignment of the pointer matters; bytes at an odd address are staged through
        // a small buffer.
        std::u16string text;
        const size_t units = length / 2;
        if (reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0) {
            text.append(reinterpret_cast<const char16_t*>(bytes), units);
            return text;
        }
        text.reserve(units);
        char16_t buffer[4096];
        for (size_t done = 0; done < units;) {
            const size_t n = units - done < 4096 ? units - done : 4096;
            std::memcpy(buffer, bytes + 2 * done, n * 2);
            text.append(buffer, n);
            done += n;
        }
        return text;
    }
    std::u16string text(length / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    }
    return text;
}

std::u16string decodeUtf8(const char* bytes, size_t length) {
    // Well-formed input is decoded by the own decoder, which gives exactly what the system
    // gives; anything else goes through the system, so its replacement characters are its own.
    std::u16string text;
    if (platform::detail::utf8ToTextStrict(bytes, length, text)) {
        return text;
    }
    std::u16string().swap(text); // the refused attempt, before the system's text is made
    return platform::bytesToText(platform::CodePageUtf8, bytes, length);
}

// The code page that an XML declaration names: the table first, then the first run of digits
// in the name; 0 when neither gives a code page from 37 to 65001.
uint32_t declaredCodePage(std::u16string_view name) {
    if (const uint32_t byName = codePageByName(name); byName != 0) {
        return byName;
    }
    size_t i = 0;
    while (i < name.size() && !(name[i] >= u'0' && name[i] <= u'9')) {
        ++i;
    }
    uint64_t number = 0;
    bool any = false;
    for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
        any = true;
        number = number * 10 + static_cast<uint64_t>(name[i] - u'0');
        if (number > 65001) {
            return 0;
        }
    }
    return any && number >= 37 ? static_cast<uint32_t>(number) : 0;
}

bool convertsWithoutCheck(uint32_t codePage) {
    return codePage == 54936 || codePage == 52936 || codePage == 65000 || codePage == 65001 ||
           (codePage >= 50220 && codePage <= 50229) || (codePage >= 57002 && codePage <= 57011);
}

void appendUtf16(std::u16string_view text, bool bigEndian, std::string& bytes) {
    const size_t start = bytes.size();
    bytes.resize(start + text.size() * 2);
    if (!bigEndian) {
        std::memcpy(bytes.data() + start, text.data(), text.size() * 2);
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[start + 2 * i] = static_cast<char>(text[i] >> 8);
        bytes[start + 2 * i + 1] = static_cast<char>(text[i] & 0xFF);
    }
}

} // namespace

uint32_t codePageByName(std::u16string_view name) {
    for (const NamedCodePage& entry : CodePageNames) {
        const size_t n = std::strlen(entry.name);
        if (name.size() != n) {
            continue;
        }
        size_t i = 0;
        while (i < n && asciiLower(name[i]) == static_cast<char16_t>(entry.name[i])) {
            ++i;
        }
        if (i == n) {
            return entry.codePage;
        }
    }
    return 0;
}

std::u16string xmlDeclaredEncoding(const char* bytes, size_t length) {
    const std::string_view head(bytes, length < 256 ? length : 256);
    if (head.substr(0, 5) != "<?xml") {
        return std::u16string();
    }
    const size_t end = head.find("?>");
    if (end == std::string_view::npos) {
        return std::u16string();
    }
    const size_t word = head.find("encoding");
    if (word == std::string_view::npos || word >= end) {
        return std::u16string();
    }
    size_t i = head.find('=', word + 8);
    if (i == std::string_view::npos || i >= end) {
        return std::u16string();
    }
    ++i;
    while (i < end && (head[i] == ' ' || head[i] == '\t')) {
        ++i;
    }
    if (i >= end || (head[i] != '"' && head[i] != '\'')) {
        return std::u16string();
    }
    const size_t close = head.find(head[i], i + 1);
    if (close == std::string_view::npos || close >= end) {
        return std::u16string();
    }
    std::u16string value;
    for (size_t k = i + 1; k < close; ++k) {
        value += static_cast<char16_t>(static_cast<unsigned char>(head[k]));
    }
    return value;
}

std::u16string decodeText(const char* bytes, size_t length, const DecodeOptions& options,
                          TextEncoding& encoding) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    encoding.hasBom = false;
    encoding.codePage = options.ansiCodePage;
    size_t skip = 0;
    const bool utf8Mark = startsWith(data, length, "\xEF\xBB\xBF", 3);
    const bool leMark = startsWith(data, length, "\xFF\xFE", 2);
    const bool beMark = startsWith(data, length, "\xFE\xFF", 2);
    // When detection has already decoded the text (the strict UTF-8 pass), it is kept.
    bool decoded = false;
    std::u16string text;

    if (!options.forcedEncoding.empty()) {
        encoding.name = options.forcedEncoding;
        if (equalsAsciiNoCase(encoding.name, u"UTF-8") && utf8Mark) {
            encoding.hasBom = true;
            skip = 3;
        } else if ((equalsAsciiNoCase(encoding.name, u"UTF-16LE") && leMark) ||
                   (equalsAsciiNoCase(encoding.name, u"UTF-16BE") && beMark)) {
            encoding.hasBom = true;
            skip = 2;
        }
    } else if (utf8Mark) {
        encoding.name = u"UTF-8";
        encoding.hasBom = true;
        skip = 3;
    } else if (leMark) {
        encoding.name = u"UTF-16LE";
        encoding.hasBom = true;
        skip = 2;
    } else if (beMark) {
        encoding.name = u"UTF-16BE";
        encoding.hasBom = true;
        skip = 2;
    } else if (length >= 2 && data[0] == 0 && data[1] != 0) {
        encoding.name = u"UTF-16BE";
    } else if (length >= 2 && data[0] != 0 && data[1] == 0) {
        encoding.name = u"UTF-16LE";
    } else if (length == 0) {
        encoding.name = u"UTF-8";
    } else if (platform::detail::utf8ToTextStrict(bytes, length, text)) {
        // Strictly well-formed input passes the lenient test as well and is decoded already.
        encoding.name = u"UTF-8";
        decoded = true;
    } else if (looksLikeUtf8(data, length)) {
        // Overlong forms or encoded surrogates: the strict decoder has already said no, so the
        // system converts them with its own replacement characters.
        encoding.name = u"UTF-8";
        std::u16string().swap(text);
        return platform::bytesToText(platform::CodePageUtf8, bytes, length);
    } else {
        encoding.name = u"ANSI";
        if (options.readXmlDeclaration) {
            const uint32_t declared = declaredCodePage(xmlDeclaredEncoding(bytes, length));
            // A declared UTF-8 cannot be right for bytes that failed the UTF-8 test, and a code
            // page the system cannot convert would decode the whole file to nothing: both are
            // ignored in favour of the ANSI code page.
            if (declared != 0 && declared != platform::CodePageUtf8 &&
                platform::isCodePageSupported(declared)) {
                encoding.codePage = declared;
            }
        }
    }
    if (decoded) {
        return text;
    }
    // A refused strict attempt reserved a unit per byte: freed before the real text is made,
    // which would otherwise hold the load's peak at bytes plus two texts.
    std::u16string().swap(text);

    const char* rest = bytes + skip;
    const size_t restLength = length - skip;
    if (encoding.name == u"UTF-16LE" || encoding.name == u"UTF-16BE") {
        return decodeUtf16(data + skip, restLength, encoding.name == u"UTF-16BE");
    }
    if (encoding.name == u"UTF-8") {
        return decodeUtf8(rest, restLength);
    }
    return platform::bytesToText(encoding.codePage, rest, restLength);
}

bool encodeText(std::u16string_view text, const TextEncoding& encoding, std::string& bytes) {
    bytes.clear();
    if (equalsAsciiNoCase(encoding.name, u"UTF-8")) {
        std::string body;
        if (!text.empty() &&
            !platform::textToBytes(platform::CodePageUtf8, text, false, body, nullptr)) {
            return false;
        }
        if (!encoding.hasBom) {
            bytes = std::move(body); // a large file's bytes are not copied once more
            return true;
        }
        bytes.reserve(3 + body.size());
        bytes = "\xEF\xBB\xBF";
        bytes += body;
        return true;
    }
    const bool le = equalsAsciiNoCase(encoding.name, u"UTF-16LE");
    if (le || equalsAsciiNoCase(encoding.name, u"UTF-16BE")) {
        if (encoding.hasBom) {
            bytes = le ? "\xFF\xFE" : "\xFE\xFF";
        }
        appendUtf16(text, !le, bytes);
        return true;
    }
    if (!equalsAsciiNoCase(encoding.name, u"ANSI")) {
        return false;
    }
    if (text.empty()) {
        return true;
    }
    const uint32_t codePage =
        encoding.codePage == 0 ? platform::systemAnsiCodePage() : encoding.codePage;
    if (convertsWithoutCheck(codePage)) {
        return platform::textToBytes(codePage, text, false, bytes, nullptr) && !bytes.empty();
    }
    bool usedDefault = false;
    if (!platform::textToBytes(codePage, text, true, bytes, &usedDefault) || usedDefault ||
        bytes.empty()) {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace mv
