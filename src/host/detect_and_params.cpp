// The two host calls that need no viewer: the detect string and the default parameters.
#include "config/settings_store.h"
#include "host/lister_api.h"
#include "ui/wide.h"

#include <cstring>

namespace {

// Converts a whole UTF-16 string with its terminator into the host's ANSI buffer.
bool toAnsi(const char16_t* text, char* buffer, int length) {
    return WideCharToMultiByte(CP_ACP, 0, mv::wide(text), -1, buffer, length, nullptr, nullptr) > 0;
}

// Every call keeps the plug-in INI path current and creates the template when it is missing.
void usePluginIni() {
    mv::setPluginIniPath(mv::pluginIniPathFromModule());
    mv::writeTemplateIfMissing();
}

} // namespace

extern "C" void WINAPI ListGetDetectString(char* detectString, int maxLength) {
    if (detectString == nullptr || maxLength <= 0) {
        return;
    }
    try {
        const std::u16string value =
            mv::getSettingString(u"detect-string", mv::host::DefaultDetectString);
        if (!toAnsi(value.c_str(), detectString, maxLength)) {
            toAnsi(mv::host::ShortDetectString, detectString, maxLength);
        }
    } catch (...) {
        // Out of memory: the short string needs none.
        toAnsi(mv::host::ShortDetectString, detectString, maxLength);
    }
    detectString[maxLength - 1] = '\0';
}

extern "C" void WINAPI ListSetDefaultParams(mv::host::DefaultParams* params) {
    try {
        usePluginIni();
        if (params == nullptr) {
            return;
        }
        wchar_t name[260] = {};
        const int bytes = static_cast<int>(strnlen(params->defaultIniName, 260));
        if (bytes > 0 &&
            MultiByteToWideChar(CP_ACP, 0, params->defaultIniName, bytes, name, 259) > 0) {
            mv::setHostIniPath(mv::utf16(name));
        }
    } catch (...) {
        // Nothing may leave an export; the store simply keeps what it had.
    }
}
