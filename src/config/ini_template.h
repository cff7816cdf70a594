// The commented template of every key that the plug-in writes as mirovel.ini on first use.
#pragma once

#include <string_view>

namespace mv {

// 5257 bytes of ASCII, 125 lines each ended by LF, no byte-order mark.
std::string_view iniTemplate();

} // namespace mv
