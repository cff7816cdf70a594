// "Copy node as": the JSON, XML or path text of one outline row.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

class TreeTableView;

enum class CopyNodeFormat : int { Json = 0, Xml = 1, Path = 2 };

// The text for the row in format 0 (JSON), 1 (XML) or 2 (path); empty for an invalid row or
// any other format.
std::u16string copyNodeAs(const TreeTableView& outline, int32_t row, int format);

} // namespace mv
