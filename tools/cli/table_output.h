// The `table` command's printing over any table model: options, filters, sort and header row.
#pragma once

#include "text/table_model.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mv::cli {

struct TableOptions {
    std::vector<std::pair<int32_t, std::u16string>> filters; // model column from 0, filter text
    int32_t sortColumn = -1;                                 // model column from 0, -1 = none
    int32_t sortDirection = 0;                               // +1, -1, 0
    int32_t header = -1;                                     // --header: 0 or 1; -1 when not given
};

// Takes --filter N=TEXT, --sort N[:desc] and --header 0|1 out of `options` (columns from 1);
// everything else is left in `rest` in its order. False with a message on a malformed value.
bool parseTableOptions(const std::vector<std::string>& options, TableOptions& table,
                       std::vector<std::string>& rest, std::u16string& error);

// False with a message when a --filter or --sort column is beyond the model's columns.
bool checkTableColumns(const ITableModel& model, const TableOptions& options,
                       std::u16string& error);

// Prints the table as the grid would show it: the column titles, then every visible row, as
// TSV with escaped cells. Case sensitivity follows the setting `filter-case-sensitive`.
void printTable(const ITableModel& model, bool headerRow, const TableOptions& options);

} // namespace mv::cli
