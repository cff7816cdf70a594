// libFuzzer target: the settings store over an arbitrary plug-in INI file.
#include "config/settings_store.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& iniFile() {
    static const std::string path = [] {
        char name[] = "/tmp/mv-ini-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        static std::string kept(name);
        std::atexit([] { unlink(kept.c_str()); });
        return kept;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(iniFile().c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    mv::detail::resetSettingsStore();
    mv::setPluginIniPath(mv::platform::fromUtf8(iniFile()));
    for (const char16_t* key : {u"font", u"font-size", u"max-file-size", u"theme", u"a", u""}) {
        (void)mv::getSettingString(key, u"default");
        (void)mv::getSettingInt(key, 7);
    }
    // A write edits the same file, which is parsed again at the next lookup.
    if (size % 3 == 0) {
        mv::setSettingInt(u"font-size", static_cast<int32_t>(size));
        (void)mv::getSettingInt(u"font-size", -1);
    }
    return 0;
}
