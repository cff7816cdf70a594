// The command line for delimited files: info, table, source and edit, with the plug-in's settings.
#include "cli.h"
#include "document_commands.h"

#include "config/setting_keys.h"
#include "csv/csv_dialect.h"
#include "csv/csv_model.h"
#include "doc/load_settings.h"
#include "platform/platform.h"
#include "table_output.h"
#include "text/file_io.h"
#include "text/sentences.h"

#include <charconv>
#include <string_view>

namespace mv::cli {

namespace {

// Runs one command over a delimited file and turns each outcome into an exit code. runCsvCommand
// checks the command and, except for edit, its options before load opens the document, so those
// mistakes are reported without reading the file. The loaded CsvModel then goes to info, to the
// source or table printer, or to edit. edit changes that one model in memory, option by option,
// and saves it only after every option has succeeded. The header row setting is shared by info,
// edit and table, so they must agree on which model row counts as row 1.
std::unique_ptr<CsvModel> load(const Invocation& invocation) {
    const CsvOptions options = csvOptionsFromSettings(
        configuredDelimiter(), static_cast<uint32_t>(getSetting(setting::SkipComments)));
    // Passed by reference to the loader for its failure message. A null model means the message is
    // already on stderr, so the caller has only the exit code left to return.
    std::u16string error;
    auto model = loadCsvDocument(invocation.file, loadSizeLimit(), options,
                                 decodeOptionsFromSettings(u"", false), error);
    if (!model) {
        reportLoadError(error);
    }
    return model;
}

bool headerRowSetting() {
    return getSetting(setting::HeaderRow) != 0;
}

int usage(std::u16string_view message) {
    writeErr(std::u16string(message) + u"\n");
    return ExitUsage;
}

// The row count leaves out the header row only if there is a row to leave out: with the header on,
// 10 model rows print as 9, while an empty file prints 0 and not -1.
int info(const CsvModel& model) {
    const TextEncoding& encoding = model.encoding();
    std::u16string out = u"format: csv\n";
    out += encodingLines(encoding);
    const char16_t delimiter = model.delimiter();
    out += u"delimiter: " +
           (delimiter == u'\t' ? std::u16string(u"TAB") : std::u16string(1, delimiter)) + u"\n";
    // Rows as the viewer counts them: the header row, when there is one, is no row.
    const int32_t rows = model.rowCount() - (headerRowSetting() && model.rowCount() > 0 ? 1 : 0);
    out += u"rows: " + decimalText(rows) + u"\n";
    out += u"columns: " + decimalText(model.columnCount()) + u"\n";
    out += u"hidden-comments: " + decimalText(model.hiddenCommentCount()) + u"\n";
    writeOut(out);
    return ExitOk;
}

// "N" from 1 (or 0 for the header row when there is one) as a model row.
bool parseIndex(std::string_view text, int32_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end pointer is compared
    // too: "3x" fails instead of passing as 3. Empty text, a leading space or plus sign, and a
    // number too large for int32_t fail as well.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Shares exit code 1 with a failed load, which keeps a refused edit or save distinct from a usage
// error.
int refused(std::u16string_view message) {
    writeErr(std::u16string(message) + u"\n");
    return ExitLoadFailed;
}

// Options apply from left to right, and each sees the rows and columns the earlier ones left:
// after --delete-row 2, row 2 is the former row 3. Any failure returns before the save, so no
// partly edited result is written.
int edit(CsvModel& model, const std::vector<std::string>& options) {
    // Rows count as `table` prints them without filters: from 1 below the header row when the
    // header row is on; 0 then names the header row itself (whose cells are the titles).
    const int32_t firstRow = headerRowSetting() ? 1 : 0;
    const auto modelRow = [&](std::string_view text, int32_t& row) {
        int32_t value = 0;
        if (!parseIndex(text, value) || value < 1 - firstRow) {
            return false;
        }
        // With the header row on, the typed number is already the model row: 2 gives 2 and 0 gives
        // the titles. With it off, 2 gives 1, and 0 was turned away above.
        row = value - 1 + firstRow;
        return true;
    };
    const auto modelColumn = [](std::string_view text, int32_t& column) {
        int32_t value = 0;
        if (!parseIndex(text, value) || value < 1) {
            return false;
        }
        column = value - 1;
        return true;
    };
    const auto noRow = [](std::string_view text) {
        return usage(u"No row " + platform::fromUtf8(text) + u" in the file.");
    };
    const auto noColumn = [](std::string_view text) {
        return usage(u"No column " + platform::fromUtf8(text) + u" in the file.");
    };
    std::u16string outPath;
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        if (i + 1 >= options.size()) {
            return usage(platform::fromUtf8(option) + u" needs a value.");
        }
        // Moves on to the value, so the loop's own increment then lands on the next option.
        const std::string& value = options[++i];
        if (option == "--out") {
            outPath = platform::fromUtf8(value);
        } else if (option == "--set") {
            // The first comma and the first equals sign split the option, so the value may contain
            // both: "2,3=a,b=c" sets row 2, column 3 to "a,b=c".
            const size_t comma = value.find(',');
            const size_t equals = value.find('=');
            int32_t row = 0;
            int32_t column = 0;
            // Both pieces are cut before the separators are checked. That cannot throw: with no
            // comma, comma + 1 wraps to 0, and substr shortens a count that runs past the end.
            const std::string_view rowText = std::string_view(value).substr(0, comma);
            const std::string_view columnText =
                std::string_view(value).substr(comma + 1, equals - comma - 1);
            if (comma == std::string::npos || equals == std::string::npos || equals < comma ||
                !modelRow(rowText, row) || !modelColumn(columnText, column)) {
                return usage(u"--set takes ROW,COL=VALUE with ROW and COL from 1.");
            }
            // The upper bound is tested apart from the syntax, against the model as edited so far,
            // so a well-formed but absent row gets its own message.
            if (row >= model.rowCount()) {
                return noRow(rowText);
            }
            if (column >= model.columnCount()) {
                return noColumn(columnText);
            }
            if (!model.setCell(row, column, platform::fromUtf8(value.substr(equals + 1)))) {
                return refused(sentence::ReadOnly);
            }
        } else if (option == "--insert-below" || option == "--delete-row") {
            int32_t row = 0;
            if (!modelRow(value, row)) {
                return usage(platform::fromUtf8(option) + u" takes a row from 1.");
            }
            if (option == "--delete-row" && firstRow == 1 && row == 0) {
                // The titles are not a row to delete: with the header row on, rows start at 1.
                return usage(u"--delete-row 0 names the header row, which is not deleted; rows "
                             u"count from 1 below it.");
            }
            if (row >= model.rowCount()) {
                return noRow(value);
            }
            const bool done =
                option == "--insert-below" ? model.insertRowBelow(row) : model.deleteRow(row);
            if (!done) {
                return refused(sentence::ReadOnly);
            }
        } else if (option == "--delete-col") {
            int32_t column = 0;
            if (!modelColumn(value, column)) {
                return usage(u"--delete-col takes a column from 1.");
            }
            if (column >= model.columnCount()) {
                return noColumn(value);
            }
            if (!model.deleteColumn(column)) {
                return refused(sentence::ReadOnly);
            }
        } else {
            return usage(u"Unknown option for edit: " + platform::fromUtf8(option));
        }
    }
    // Tested after the loop because --out may stand anywhere among the edits; if it is repeated,
    // the last one counts.
    if (outPath.empty()) {
        return usage(u"edit needs --out FILE.");
    }
    if (!model.saveCsv(outPath)) {
        return refused(sentence::CouldNotSave);
    }
    return ExitOk;
}

} // namespace

int runCsvCommand(const Invocation& invocation) {
    const std::string& command = invocation.command;
    if (command != "info" && command != "table" && command != "source" && command != "edit") {
        return usage(u"This command is not available for delimited files.");
    }
    TableOptions table;
    std::vector<std::string> rest = invocation.options;
    if (command == "table") {
        // Emptied so that it receives just the options parseTableOptions did not recognise;
        // anything left there is a usage error.
        rest.clear();
        std::u16string error;
        if (!parseTableOptions(invocation.options, table, rest, error)) {
            return usage(error);
        }
        if (!rest.empty()) {
            return usage(u"Unknown option for table: " + platform::fromUtf8(rest.front()));
        }
    } else if (command != "edit" && !rest.empty()) {
        return usage(u"Unknown option: " + platform::fromUtf8(rest.front()));
    }

    const std::unique_ptr<CsvModel> model = load(invocation);
    if (!model) {
        return ExitLoadFailed;
    }
    if (command == "info") {
        return info(*model);
    }
    if (command == "source") {
        writeOut(sourceViewText(model->text()));
        return ExitOk;
    }
    if (command == "table") {
        std::u16string error;
        if (!checkTableColumns(*model, table, error)) {
            return usage(error);
        }
        // A negative header means the command line did not choose, so the setting decides; 0 or
        // more overrides it.
        printTable(*model, table.header >= 0 ? table.header != 0 : headerRowSetting(), table);
        return ExitOk;
    }
    // edit parses its options only now, since its range checks need the loaded model.
    return edit(*model, rest);
}

} // namespace mv::cli
