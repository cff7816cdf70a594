// The record tables of the tree-pane mode: the table of the node selected in the tree, and the
// document's record array that a switch to the tree pane opens on.
#pragma once

#include "table/record_array.h"

#include <cstdint>

namespace mv {

struct ViewerState;

// The tree pane's selection moved to `node`: its XML or JSON record table.
void showRecordsFor(ViewerState& state, int32_t node);
// Each replaces the record table and its row view, unless `node` is negative, out of the
// document or already shown.
void showJsonRecords(ViewerState& state, int32_t node);
void showXmlRecords(ViewerState& state, int32_t node);
// The document's record array, scanned once per load and then answered from the record.
RecordArray findRecordArray(ViewerState& state);

} // namespace mv
