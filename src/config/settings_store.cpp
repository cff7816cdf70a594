// The settings store: both INI files parsed into one map, re-parsed when a file's last-write
// time changes, looked up through the fixed section order.
#include "config/settings_store.h"

#include "config/ini_template.h"
#include "platform/platform.h"
#include "text/file_io.h"
#include "text/plain_text.h"
#include "text/text_encoding.h"

#include <climits>
#include <map>
#include <new>

namespace mv {

// Keeps the settings of both INI files in one map of sections and keys, and answers lookups from
// it. A lookup first refreshes the map, which re-reads the files if their times have moved or a
// setter has marked the map as stale, and then tries the known sections in order. All callers
// share a single store object. Paths should be set before the first read, and a read scope around
// a group of lookups saves asking for the file times each time. Writes go to a file when a path is
// known, otherwise straight into the map.
class SettingsStore {
public:
    std::u16string hostIniPath;
    std::u16string pluginIniPath;
    std::map<std::u16string, std::map<std::u16string, std::u16string>> sections;
    int64_t pluginIniTime = -1;
    int64_t hostIniTime = -1;
    bool loaded = false;
    int readScopes = 0;          // SettingsReadScope objects alive
    bool checkedInScope = false; // the file times were read since the outermost scope began

    void refresh();
    // The pointer leads into the map and is good only until the next refresh clears it, so a
    // caller copies the text at once.
    const std::u16string* find(std::u16string_view key);

private:
    void parseFile(const std::u16string& path);
    void parseText(std::u16string_view text);
};

namespace {

// Names must be lower case, since the parser lowers section names before storing them. Both files
// are merged by section, so this order ranks above the file order: a key under mirovel in the host
// file beats the same key under pellond in the plug-in file.
constexpr const char16_t* SectionOrder[] = {u"mirovel", u"pellond", u"varrick", u"ostrel"};

bool isTrimmed(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view trim(std::u16string_view text) {
    while (!text.empty() && isTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of a key line without its inline comment: outside quotes, a ";" or "#" after a
// blank or control character ends it.
std::u16string_view withoutComment(std::u16string_view value) {
    char16_t quote = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if ((c == u';' || c == u'#') && i > 0 && value[i - 1] < 33) {
            return value.substr(0, i);
        }
    }
    return value;
}

std::u16string_view withoutQuotes(std::u16string_view value) {
    // Both ends must carry the same quote character, and one pair is removed. The size test stops
    // a lone quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

// Accepts leading white space, one sign and then digits to the very end. On failure the caller's
// value is left untouched; a number too large for 64 bits is a success that saturates.
bool parseSettingNumber(std::u16string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && platform::isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const size_t digits = i;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const uint64_t d = static_cast<uint64_t>(text[i] - u'0');
        // This asks whether magnitude * 10 + d would pass the 64-bit limit without computing it.
        // With 1844674407370955161 so far, a 5 still fits and a 6 overflows. The loop runs on
        // after an overflow so that trailing junk is still noticed.
        if (magnitude > (UINT64_MAX - d) / 10) {
            overflow = true;
        } else {
            magnitude = magnitude * 10 + d;
        }
    }
    // The first test refuses an empty text or a bare sign, the second anything after the digits,
    // such as "12px" or "12 ".
    if (i == digits || i != text.size()) {
        return false;
    }
    constexpr uint64_t MaxPositive = static_cast<uint64_t>(INT64_MAX);
    if (negative) {
        // The magnitude 9223372036854775808 has no positive int64_t form, so it must not be cast
        // and negated; it lands on INT64_MIN, which is also its exact value.
        value =
            (overflow || magnitude > MaxPositive) ? INT64_MIN : -static_cast<int64_t>(magnitude);
    } else {
        value = (overflow || magnitude > MaxPositive) ? INT64_MAX : static_cast<int64_t>(magnitude);
    }
    return true;
}

void SettingsStore::refresh() {
    // Inside a scope the file times are asked for once. Clearing loaded still gets past this, so a
    // setting written within a scope is seen by the next read.
    if (loaded && readScopes > 0 && checkedInScope) {
        return;
    }
    checkedInScope = readScopes > 0;
    // The times are taken before the files are read. A change made during parsing then shows as a
    // different time at a later check, instead of being missed.
    const int64_t pluginTime = platform::lastWriteTime(pluginIniPath);
    const int64_t hostTime = platform::lastWriteTime(hostIniPath);
    if (loaded && pluginTime == pluginIniTime && hostTime == hostIniTime) {
        return;
    }
    pluginIniTime = pluginTime;
    hostIniTime = hostTime;
    // Set before parsing, so a file that cannot be read is not tried again on each lookup, only
    // once a time changes or a setter clears the flag.
    loaded = true;
    sections.clear();
    // The plug-in file goes first because a stored key is not replaced: within one section its
    // values hide those of the host file.
    parseFile(pluginIniPath);
    if (hostIniPath != pluginIniPath) {
        parseFile(hostIniPath);
    }
}

void SettingsStore::parseFile(const std::u16string& path) {
    if (path.empty()) {
        return;
    }
    // A file too large for memory contributes nothing, like a missing one.
    try {
        std::string bytes;
        std::u16string error;
        if (!readWholeFile(path, 0, bytes, error)) {
            return;
        }
        TextEncoding encoding;
        std::u16string text = decodeText(bytes.data(), bytes.size(), DecodeOptions{}, encoding);
        // The raw bytes are no longer needed, and dropping them before the map is filled lowers
        // the peak memory use.
        bytes = std::string();
        parseText(text);
    } catch (const std::bad_alloc&) {
    }
}

void SettingsStore::parseText(std::u16string_view text) {
    std::u16string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        const std::u16string_view line = trim(text.substr(start, end - start));
        // CR LF counts as one line end, a lone CR or LF also as one. On a last line without an
        // ending this moves start past the text, which ends the loop.
        start =
            end + ((end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);
        if (line.empty() || line.front() == u';' || line.front() == u'#') {
            continue;
        }
        if (line.front() == u'[' && line.back() == u']' && line.size() >= 2) {
            // The name holds for the lines that follow. Keys before the first header go under an
            // empty name, which lookups do not search.
            section = platform::toLower(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        // The first equals sign splits the line, so the value may contain more of them.
        const size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos) {
            continue;
        }
        std::u16string key = platform::toLower(trim(line.substr(0, eq)));
        // The order matters: the note is cut while quotes can still protect a semicolon, then
        // blanks go so that the quotes stand at the ends. The value "a ; b" in quotes followed by
        // ; note yields a ; b, and blanks inside the quotes survive.
        const std::u16string_view value = withoutQuotes(trim(withoutComment(line.substr(eq + 1))));
        // The first value of a key wins.
        sections[section].emplace(std::move(key), std::u16string(value));
    }
}

const std::u16string* SettingsStore::find(std::u16string_view key) {
    refresh();
    const std::u16string lower = platform::toLower(key);
    for (const char16_t* name : SectionOrder) {
        const auto section = sections.find(name);
        if (section == sections.end()) {
            continue;
        }
        const auto value = section->second.find(lower);
        if (value != section->second.end()) {
            return &value->second;
        }
    }
    return nullptr;
}

SettingsStore& settingsStore() {
    static SettingsStore store;
    return store;
}

SettingsReadScope::SettingsReadScope() {
    SettingsStore& store = settingsStore();
    // Only the outermost scope asks for a new check of the file times; nested ones share its
    // result.
    if (store.readScopes++ == 0) {
        store.checkedInScope = false;
    }
}

SettingsReadScope::~SettingsReadScope() {
    --settingsStore().readScopes;
}

void setPluginIniPath(std::u16string_view path) {
    SettingsStore& store = settingsStore();
    if (store.pluginIniPath != path) {
        store.pluginIniPath = std::u16string(path);
        // A new path makes the stored map stale even if the file times happen to match.
        store.loaded = false;
    }
}

void setHostIniPath(std::u16string_view path) {
    SettingsStore& store = settingsStore();
    // The first path that is not empty stays until the store is reset; later calls change nothing.
    if (store.hostIniPath.empty() && !path.empty()) {
        store.hostIniPath = std::u16string(path);
        store.loaded = false;
    }
}

std::u16string getSettingString(std::u16string_view key, std::u16string_view defaultValue) {
    const std::u16string* value = settingsStore().find(key);
    return value != nullptr ? *value : std::u16string(defaultValue);
}

int32_t getSettingInt(std::u16string_view key, int32_t defaultValue) {
    // Asking with an empty default makes an absent key and a blank value look alike, and both give
    // the default. The trim is needed because the number parser refuses trailing blanks.
    const std::u16string text = getSettingString(key, u"");
    const std::u16string_view number = trim(text);
    // Read as the 32-bit wcstol of Windows reads it: beyond the range the value saturates.
    int64_t value = 0;
    if (number.empty() || !parseSettingNumber(number, value)) {
        return defaultValue;
    }
    // "3000000000" gives 2147483647, not the default and not a wrapped negative number.
    return value > INT32_MAX   ? INT32_MAX
           : value < INT32_MIN ? INT32_MIN
                               : static_cast<int32_t>(value);
}

void setSettingString(std::u16string_view key, std::u16string_view value) {
    SettingsStore& store = settingsStore();
    const std::u16string& target =
        !store.pluginIniPath.empty() ? store.pluginIniPath : store.hostIniPath;
    if (!target.empty()) {
        // Values go under mirovel, the section looked up first, so the new value hides one under
        // an older section name.
        platform::writeProfileString(target, u"mirovel", key, value);
        // Forces a re-read even when the file time looks unchanged or a scope has already checked
        // it.
        store.loaded = false;
        return;
    }
    // No file to write to: the value lives in memory. Refresh first, so that the next lookup
    // finds the store loaded and does not throw the value away with a re-parse.
    store.refresh();
    // Plain assignment replaces an earlier value, unlike the parser, which keeps the first. The
    // value lasts until the map is next cleared, for instance after a path is set.
    store.sections[u"mirovel"][platform::toLower(key)] = std::u16string(value);
}

void setSettingInt(std::u16string_view key, int32_t value) {
    setSettingString(key, decimalText(value));
}

std::u16string pluginIniPathFromModule() {
    const std::u16string module = platform::modulePath();
    if (module.empty()) {
        return std::u16string();
    }
    const size_t separator = module.find_last_of(u"\\/");
    const size_t dot = module.rfind(u'.');
    // A dot counts only after the last separator. "C:\a\mirovel.wlx64" becomes "C:\a\mirovel.ini",
    // while "C:\tc.d\mirovel" keeps its folder name and just gains ".ini".
    const bool hasExtension =
        dot != std::u16string::npos && (separator == std::u16string::npos || dot > separator);
    return (hasExtension ? module.substr(0, dot) : module) + u".ini";
}

void writeTemplateIfMissing() {
    const std::u16string& path = settingsStore().pluginIniPath;
    // Needs the plug-in path to be set beforehand. An existing file is left as it is, so the
    // user's changes survive.
    if (path.empty() || platform::fileExists(path)) {
        return;
    }
    platform::File file = platform::File::open(path, platform::File::Mode::WriteCreateNew);
    // Failing to create the file, as in a read-only folder, is passed over in silence; settings
    // then keep their fall-backs.
    if (!file.isOpen()) {
        return;
    }
    const std::string_view text = iniTemplate();
    uint32_t written = 0;
    file.write(text.data(), static_cast<uint32_t>(text.size()), written);
}

// readScopes is left alone, because a scope still alive will lower it in its destructor and a
// zeroed count would go negative. Clearing the host path lets the next call set a new one.
void detail::resetSettingsStore() {
    SettingsStore& store = settingsStore();
    store.hostIniPath.clear();
    store.pluginIniPath.clear();
    store.sections.clear();
    store.pluginIniTime = -1;
    store.hostIniTime = -1;
    store.loaded = false;
    store.checkedInScope = false;
}

} // namespace mv
