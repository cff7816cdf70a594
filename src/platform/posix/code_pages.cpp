// Windows code pages on POSIX: an own UTF-8 codec, byte tables for single-byte code pages and
// iconv for the rest, with the replacement rules of MultiByteToWideChar and WideCharToMultiByte.
#include "platform/platform.h"
#include "platform/unit_per_byte.h"
#include "platform/utf8_codec.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace mv::platform {

namespace {

// Converts between bytes and UTF-16 by three routes: UTF-8 goes to its own codec, code pages in
// which every byte stands alone go through lookup tables, and the rest are streamed through iconv.
// Both directions first turn code page 0 into the ANSI one and then ask a process-wide cache what
// the code page looks like. The first request for a code page probes iconv with all byte values it
// needs to tell the two kinds apart; later requests reuse the answer, a failed one included.
constexpr char16_t Replacement = 0xFFFD;

// The iconv name of a Windows code page, or empty when the code page is unknown here.
std::string iconvName(uint32_t codePage) {
    switch (codePage) {
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 20932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 54936:
        return "GB18030";
    case 936:
        return "CP936";
    case 950:
        return "BIG5";
    case 932:
        return "CP932";
    case 949:
        return "CP949";
    case 65000:
        return "UTF-7";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 50220:
    case 50221:
    case 50222:
        return "ISO-2022-JP";
    case 51932:
        return "EUC-JP";
    case 52936:
        return "HZ";
    default:
        break;
    }
    // The ISO family is numbered in step with its parts: 28591 gives ISO-8859-1 and 28605 gives
    // ISO-8859-15. A name made here is only a candidate, since buildInfo still drops it when
    // iconv_open refuses it.
    if (codePage >= 28591 && codePage <= 28606) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    if ((codePage >= 1250 && codePage <= 1258) || codePage == 874 || codePage == 437 ||
        (codePage >= 850 && codePage <= 869) || codePage == 737 || codePage == 775) {
        return "CP" + std::to_string(codePage);
    }
    if (codePage == 37 || codePage == 500 || codePage == 875 || codePage == 1026 ||
        (codePage >= 1140 && codePage <= 1149) || codePage == 20273 || codePage == 20277 ||
        codePage == 20278 || codePage == 20280 || codePage == 20284 || codePage == 20285 ||
        codePage == 20297 || codePage == 20871) {
        // The 20000 block carries the IBM number as an offset, so 20273 becomes IBM273, while 37
        // and 1140 are used as they are.
        return "IBM" + std::to_string(codePage >= 20000 ? codePage - 20000 : codePage);
    }
    if (codePage == 10000) {
        return "MACINTOSH";
    }
    return std::string();
}

// What one code page looks like to the converters: a byte table for single-byte code pages,
// otherwise just its iconv name.
struct CodePageInfo {
    std::string name;
    bool singleByte = false;
    // Filled only as far as the probe got, so it may be read only when singleByte is true. Bytes
    // without a character hold Replacement.
    std::array<char16_t, 256> toText{};
    std::unordered_map<char16_t, unsigned char> toByte;
};

// Converts one isolated input from the initial shift state. `out` must have room for four units,
// the 8 bytes offered to iconv; `failure` receives errno, or 0 on success.
bool convertOne(iconv_t cd, const char* in, size_t inLength, char16_t* out, size_t& produced,
                int& failure) {
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inLength;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = 8;
    // Drops any state left by the previous probe, so that the result depends on this byte alone.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    failure = r == static_cast<size_t>(-1) ? errno : 0;
    produced = (8 - outLeft) / 2;
    return failure == 0;
}

// Returns null when the code page has no iconv name or iconv cannot open it; callers take null as
// "not supported".
std::unique_ptr<CodePageInfo> buildInfo(uint32_t codePage) {
    auto info = std::make_unique<CodePageInfo>();
    info->name = iconvName(codePage);
    if (info->name.empty()) {
        return nullptr;
    }
    // iconv output is stored straight into char16_t, so the byte order named here has to be that
    // of the host.
    iconv_t cd = iconv_open("UTF-16LE", info->name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return nullptr;
    }
    // A code page is single-byte when every byte alone is either one unit or invalid; a byte
    // that asks for more input makes it a multi-byte code page.
    bool single = codePage != 65000;
    // Ends at the first byte that does not stand alone. For 65000 it does not run at all, because
    // UTF-7 bytes change meaning with the shift state.
    for (int b = 0; b < 256 && single; ++b) {
        const char byte = static_cast<char>(b);
        char16_t out[4];
        size_t produced = 0;
        int failure = 0;
        if (convertOne(cd, &byte, 1, out, produced, failure) && produced == 1) {
            info->toText[b] = out[0];
        } else if (failure == EILSEQ) {
            // Windows passes the holes of 1252 through as C1 controls.
            info->toText[b] = codePage == 1252 ? static_cast<char16_t>(b) : Replacement;
        } else {
            single = false;
        }
    }
    iconv_close(cd);
    info->singleByte = single;
    if (single) {
        // Runs downwards so that the lowest byte wins when several bytes decode to the same unit:
        // the later assignment overwrites the earlier one.
        for (int b = 255; b >= 0; --b) {
            if (info->toText[b] != Replacement || (codePage == 1252 && b >= 0x80)) {
                info->toByte[info->toText[b]] = static_cast<unsigned char>(b);
            }
        }
    }
    return info;
}

// The returned pointer stays valid after the lock is released, because entries are never erased or
// rebuilt and each lives in its own allocation. The lock is held during the probe too, so two
// threads cannot build the same entry.
const CodePageInfo* codePageInfo(uint32_t codePage) {
    static std::mutex lock;
    static std::map<uint32_t, std::unique_ptr<CodePageInfo>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(codePage);
    if (it == cache.end()) {
        it = cache.emplace(codePage, buildInfo(codePage)).first;
    }
    return it->second.get();
}

uint32_t effectiveCodePage(uint32_t codePage) {
    return codePage == 0 ? systemAnsiCodePage() : codePage;
}

std::u16string iconvToText(const std::string& name, const char* bytes, size_t length) {
    std::u16string out;
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return out;
    }
    out.resize(length + 16);
    size_t used = 0;
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    while (inLeft > 0) {
        // Keeps the retry after E2BIG moving: that error means hardly any room was left, so the
        // next round doubles the buffer.
        if (out.size() - used < 16) {
            out.resize(out.size() * 2);
        }
        char* outPtr = reinterpret_cast<char*>(&out[used]);
        size_t outLeft = (out.size() - used) * 2;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // outLeft counts bytes and `used` counts units: with 20 units and 30 bytes left, 20 - 15 =
        // 5 are used.
        used = out.size() - outLeft / 2;
        if (r != static_cast<size_t>(-1)) {
            break;
        }
        // iconv has already advanced `in` and `inLeft` past what it converted, so the loop resumes
        // there and repeats nothing.
        if (errno == E2BIG) {
            continue;
        }
        // An invalid byte becomes one replacement character; a sequence cut off by the end
        // of the input becomes one as well.
        out[used++] = Replacement;
        if (errno == EINVAL) {
            break;
        }
        // Only one byte is skipped, so a valid character starting right after the bad byte is
        // still decoded.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

// Sets `usedDefault` when a '?' is written but never clears it, so the caller must start it at
// false. Returns false only when iconv cannot open the encoding.
bool iconvToBytes(const std::string& name, std::u16string_view text, std::string& bytes,
                  bool& usedDefault) {
    iconv_t cd = iconv_open(name.c_str(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    bytes.assign(text.size() * 4 + 16, '\0');
    size_t used = 0;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    size_t inLeft = text.size() * 2;
    while (true) {
        if (bytes.size() - used < 16) {
            bytes.resize(bytes.size() * 2);
        }
        char* outPtr = &bytes[used];
        size_t outLeft = bytes.size() - used;
        const size_t r = iconv(cd, inLeft > 0 ? &in : nullptr, inLeft > 0 ? &inLeft : nullptr,
                               &outPtr, &outLeft);
        used = bytes.size() - outLeft;
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush the shift state of stateful encodings.
                char* flushPtr = &bytes[used];
                size_t flushLeft = bytes.size() - used;
                // An encoding such as ISO-2022-JP may end in a shifted mode; this call writes the
                // sequence that returns to the initial one.
                iconv(cd, nullptr, nullptr, &flushPtr, &flushLeft);
                used = bytes.size() - flushLeft;
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        // An unrepresentable character (or a lone surrogate) becomes the default character.
        usedDefault = true;
        bytes[used++] = '?';
        // Counts bytes, with the high byte of a unit second. U+1F600 is stored as 3D D8 00 DE:
        // in[1] is D8, so all 4 bytes go and the pair yields one '?'.
        const size_t skip = (errno == EILSEQ && inLeft >= 4 && (in[1] & 0xFC) == 0xD8) ? 4 : 2;
        in += skip <= inLeft ? skip : inLeft;
        inLeft -= skip <= inLeft ? skip : inLeft;
        if (inLeft == 0) {
            break;
        }
    }
    iconv_close(cd);
    bytes.resize(used);
    return true;
}

} // namespace

uint32_t systemAnsiCodePage() {
    return 1252;
}

bool isCodePageSupported(uint32_t codePage) {
    // UTF-8 is answered without a cache entry. Zero must be refused before the lookup, since it is
    // not mapped to the ANSI code page here.
    return codePage == CodePageUtf8 || (codePage != 0 && codePageInfo(codePage) != nullptr);
}

std::u16string bytesToText(uint32_t codePage, const char* bytes, size_t length) {
    // Has to precede the comparisons and the lookup, because codePageInfo knows no code page 0 and
    // would give null.
    codePage = effectiveCodePage(codePage);
    if (length == 0) {
        return std::u16string();
    }
    if (codePage == CodePageUtf8) {
        return detail::utf8ToText(bytes, length);
    }
    const CodePageInfo* info = codePageInfo(codePage);
    if (info == nullptr) {
        return std::u16string();
    }
    if (info->singleByte) {
        return detail::unitPerByteText(
            bytes, length, [info](const char* piece, size_t count, char16_t* out) {
                // The unsigned view matters where char is signed: byte 0x80 would otherwise index
                // the table at -128.
                const auto* in = reinterpret_cast<const unsigned char*>(piece);
                for (size_t i = 0; i < count; ++i) {
                    out[i] = info->toText[in[i]];
                }
                return true;
            });
    }
    return iconvToText(info->name, bytes, length);
}

bool textToBytes(uint32_t codePage, std::u16string_view text, bool checkDefaultChar,
                 std::string& bytes, bool* usedDefaultChar) {
    codePage = effectiveCodePage(codePage);
    bytes.clear();
    bool usedDefault = false;
    if (codePage == CodePageUtf8) {
        bytes = detail::textToUtf8(text);
        // The scan for lone surrogates is a further pass over the text, so it is made only when
        // the caller wants the answer.
        usedDefault = checkDefaultChar && detail::hasLoneSurrogate(text);
    } else {
        const CodePageInfo* info = codePageInfo(codePage);
        if (info == nullptr) {
            // On this path `bytes` is already empty, but usedDefaultChar has not been written.
            return false;
        }
        if (info->singleByte) {
            // One byte per unit is the upper bound here, as a surrogate pair shrinks to a single
            // '?'.
            bytes.reserve(text.size());
            for (size_t i = 0; i < text.size(); ++i) {
                const auto it = info->toByte.find(text[i]);
                if (it != info->toByte.end()) {
                    bytes += static_cast<char>(it->second);
                    continue;
                }
                bytes += '?';
                usedDefault = true;
                // A surrogate pair is one character and gets one default character.
                if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                    text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                    ++i;
                }
            }
        } else if (!iconvToBytes(info->name, text, bytes, usedDefault)) {
            return false;
        }
    }
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = checkDefaultChar && usedDefault;
    }
    // Empty text succeeds with empty output, whereas non-empty text that produced no bytes counts
    // as a failure.
    return text.empty() || !bytes.empty();
}

} // namespace mv::platform
