// The test fault hook of the file layer: which step fails, armed by a call or the environment.
#include "platform/platform.h"

#include <atomic>
#include <charconv>

namespace mv::platform {

namespace {

std::atomic<int> armedFault{static_cast<int>(FileFault::None)};
std::atomic<uint32_t> armedNth{1};

// MV_FILE_FAULT: "write:N", "flush" or "replace"; anything else arms nothing.
FileFault environmentFault(uint32_t& nth) {
    std::u16string value;
    if (!environmentVariable(u"MV_FILE_FAULT", value)) {
        return FileFault::None;
    }
    const std::string text = toUtf8(value);
    if (text == "flush") {
        return FileFault::Flush;
    }
    if (text == "replace") {
        return FileFault::Replace;
    }
    if (text.rfind("write:", 0) == 0) {
        const char* first = text.data() + 6;
        const char* last = text.data() + text.size();
        const auto result = std::from_chars(first, last, nth);
        if (result.ec == std::errc() && result.ptr == last && nth >= 1) {
            return FileFault::Write;
        }
    }
    return FileFault::None;
}

} // namespace

void setFileFault(FileFault fault, uint32_t nth) {
    armedNth = nth < 1 ? 1 : nth;
    armedFault = static_cast<int>(fault);
}

bool detail::fileFaultHits(FileFault step, uint32_t writeNumber) {
    FileFault fault = static_cast<FileFault>(armedFault.load());
    uint32_t nth = armedNth.load();
    if (fault == FileFault::None) {
        fault = environmentFault(nth);
    }
    if (fault != step) {
        return false;
    }
    return step != FileFault::Write || writeNumber >= nth;
}

} // namespace mv::platform
