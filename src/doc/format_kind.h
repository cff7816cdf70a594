// FormatKind: which of the three formats a file is shown as, from its name or its first bytes.
#pragma once

#include <string_view>

namespace mv {

enum class FormatKind { Csv = 0, Json = 1, Xml = 2 };

FormatKind detectFormatKind(std::u16string_view path);

} // namespace mv
