// Output helpers of the command line: UTF-8 on both streams, binary so LF stays LF.
#include "cli.h"

#include "platform/platform.h"
#include "text/text_encoding.h"

#include <cstdio>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace mv::cli {

namespace {
// Writes the command line's UTF-16 text as UTF-8 and builds the small pieces of text that several
// commands share. Both writeOut and writeErr end here. On Windows the first call, to whichever
// stream, switches stdout and stderr to binary before any byte is written, and the static
// initializer keeps that to one time.
void writeTo(std::FILE* stream, std::u16string_view text) {
#ifdef _WIN32
    static const bool binary = [] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        return true;
    }();
    (void)binary;
#endif
    const std::string bytes = platform::toUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}
} // namespace

void writeOut(std::u16string_view text) {
    writeTo(stdout, text);
}
void writeErr(std::u16string_view text) {
    writeTo(stderr, text);
}

// Keeps a cell on one line and in one TSV field. The backslash is doubled so that the escapes stay
// unambiguous: a real tab becomes `\t`, while a backslash followed by a t becomes `\\t`.
void appendEscaped(std::u16string& out, std::u16string_view text) {
    for (const char16_t c : text) {
        switch (c) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\n':
            out += u"\\n";
            break;
        default:
            out += c;
        }
    }
}

std::u16string escapeField(std::u16string_view text) {
    std::u16string out;
    // Enough when nothing needs escaping; each escaped character adds one more unit.
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

std::u16string encodingLines(const TextEncoding& encoding) {
    return u"encoding: " + encoding.name + u"\nbom: " + decimalText(encoding.hasBom ? 1 : 0) +
           u"\ncodepage: " + decimalText(encoding.codePage) + u"\n";
}

// An empty `error` means the loader gave no reason, so a general message stands in.
void reportLoadError(std::u16string_view error) {
    writeErr(
        (error.empty() ? std::u16string(u"The file could not be loaded.") : std::u16string(error)) +
        u"\n");
}

// Returns ExitUsage so that a caller can report the path and leave in one statement.
int reportNoNode(std::u16string_view path) {
    writeErr(u"No node at the path " + std::u16string(path) + u".\n");
    return ExitUsage;
}

} // namespace mv::cli
