// JSONPath-style location paths of JSON nodes.
#pragma once

#include "json/json_document.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// "$", "$.a.b[1]", "$['first name']"; the synthetic array of JSON Lines counts as the root.
std::u16string jsonPath(const JsonDocument& document, int32_t node);
// "['key']" with apostrophes and backslashes escaped by a backslash.
std::u16string quoteJsonPathKey(std::u16string_view key);
// The node a path of the form jsonPath writes leads to (the first member when a key repeats);
// -1 when the path is malformed or leads nowhere.
int32_t nodeAtJsonPath(const JsonDocument& document, std::u16string_view path);

} // namespace mv
