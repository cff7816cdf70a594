// Choosing the format a file is shown as: its extension, else its first non-blank character.
#include "doc/format_kind.h"

#include "platform/platform.h"
#include "text/plain_text.h"
#include "text/text_encoding.h"

namespace mv {

namespace {

// Picks a format in two stages. A known extension decides at once, without opening the file;
// otherwise the start of the file is decoded and its first non-blank character decides. Csv is the
// fallback throughout: a file that cannot be opened or read, is empty or blank, or starts with
// anything unrecognised ends up there.
constexpr const char16_t* CsvExtensions[] = {u"csv", u"tsv", u"tab"};
constexpr const char16_t* JsonExtensions[] = {u"json", u"jsonl", u"ndjson", u"geojson",
                                              u"har",  u"jsonc", u"json5"};
constexpr const char16_t* XmlExtensions[] = {
    u"xml",    u"gpx",     u"svg",      u"xsd",        u"xsl",  u"xslt",  u"rss",
    u"osm",    u"kml",     u"manifest", u"nuspec",     u"resx", u"xaml",  u"csproj",
    u"vbproj", u"vcxproj", u"props",    u"targets",    u"wsdl", u"plist", u"atom",
    u"dgml",   u"xlf",     u"xliff",    u"runsettings"};

template <size_t N> bool inList(std::u16string_view extension, const char16_t* const (&list)[N]) {
    for (const char16_t* entry : list) {
        if (equalsAsciiNoCase(extension, entry)) {
            return true;
        }
    }
    return false;
}

} // namespace

FormatKind detectFormatKind(std::u16string_view path) {
    // The last dot of the whole path is used. If it belongs to a folder name, as in a.csv/data,
    // the tail is "csv/data", which matches no list entry, so the content decides.
    const size_t dot = path.rfind(u'.');
    if (dot != std::u16string_view::npos) {
        const std::u16string_view extension = path.substr(dot + 1);
        if (inList(extension, CsvExtensions)) {
            return FormatKind::Csv;
        }
        if (inList(extension, JsonExtensions)) {
            return FormatKind::Json;
        }
        if (inList(extension, XmlExtensions)) {
            return FormatKind::Xml;
        }
    }
    platform::File file = platform::File::open(path, platform::File::Mode::ReadShared);
    if (!file.isOpen()) {
        return FormatKind::Csv;
    }
    // Blank text that fills this whole buffer gives Csv, whatever follows it in the file.
    char head[4096];
    uint32_t got = 0;
    if (!file.read(head, sizeof head, got) || got == 0) {
        return FormatKind::Csv;
    }
    TextEncoding encoding;
    const std::u16string text = decodeText(head, got, DecodeOptions{}, encoding);
    size_t i = 0;
    while (i < text.size() && (text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' ||
                               text[i] == u' ' || text[i] == 0xFEFF)) {
        ++i;
    }
    if (i >= text.size()) {
        return FormatKind::Csv;
    }
    const char16_t first = text[i];
    if (first == u'<') {
        return FormatKind::Xml;
    }
    if (first == u'[' || first == u'{') {
        return FormatKind::Json;
    }
    if (first == u'/' && i + 1 < text.size() && (text[i + 1] == u'/' || text[i + 1] == u'*')) {
        return FormatKind::Json;
    }
    return FormatKind::Csv;
}

} // namespace mv
