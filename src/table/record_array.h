// The record array of a document: the array of objects or the element of repeated children
// that the record table opens on.
#pragma once

#include <cstdint>

namespace mv {

struct JsonDocument;
struct XmlDocument;

struct RecordArray {
    int32_t node = -1; // -1 when the document has none
    int32_t count = 0; // objects in the array, or the repeated child elements
};

// One scan of the node table; the viewer caches the answer per load.
RecordArray findRecordArray(const JsonDocument& document);
RecordArray findRecordArray(const XmlDocument& document);

} // namespace mv
