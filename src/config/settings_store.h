// The settings store: keys from the plug-in's INI file and the host's, cached by last-write time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

class SettingsStore;
// The one store of the process, created on first use.
SettingsStore& settingsStore();

// Every call replaces the plug-in INI path.
void setPluginIniPath(std::u16string_view path);
// Only the first non-empty host INI path is kept.
void setHostIniPath(std::u16string_view path);

// While one of these is alive, the store looks at the INI files' last-write times once, at the
// first read: a host call or a message that reads dozens of keys costs two file-system calls,
// not two per key. A write through setSetting* is seen at once all the same; a change another
// program makes shows from the next call on.
class SettingsReadScope {
public:
    SettingsReadScope();
    ~SettingsReadScope();
    SettingsReadScope(const SettingsReadScope&) = delete;
    SettingsReadScope& operator=(const SettingsReadScope&) = delete;
};

std::u16string getSettingString(std::u16string_view key, std::u16string_view defaultValue);
// A signed 32-bit decimal number, or the default when the value is empty or not a number.
int32_t getSettingInt(std::u16string_view key, int32_t defaultValue);
// Written to section [mirovel] of the plug-in INI file (else the host's); kept in memory when
// neither path is known.
void setSettingString(std::u16string_view key, std::u16string_view value);
void setSettingInt(std::u16string_view key, int32_t value);
// A decimal number that fills the whole text, as the C library's wide conversion reads it:
// leading white space and a sign are accepted, values beyond the 64-bit range saturate.
bool parseSettingNumber(std::u16string_view text, int64_t& value);

// The plug-in module's path with its extension replaced by ".ini".
std::u16string pluginIniPathFromModule();
// Creates the plug-in INI file as the commented template when it does not exist.
void writeTemplateIfMissing();

namespace detail {
// Forgets both paths and all cached keys, as at process start (tests run many cases in one
// process).
void resetSettingsStore();
} // namespace detail

} // namespace mv
