// CsvReadIndex: the record index of a large delimited file, made on the threads that read and
// decode it, each chunk of text scanned while it is still in the cache.
#pragma once

#include "csv/csv_model.h"
#include "text/file_io.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace mv::detail {

// The reader's parts are scanned from their first cut (a place just after a line break that
// needs nothing of the next part to be known as one) to their last, with the quote state at that
// cut guessed from the parity of the quotes before it, which the reader's threads count as they
// read. After each round the parts are joined in order on the calling thread: the short stretch
// between one part's last cut and the next part's first is scanned there, which gives the real
// state at the next part's cut; a part whose guess was wrong (a raw comment line with a stray
// quote before it) is scanned again. The records are those of the one-threaded scan.
class CsvReadIndex {
public:
    explicit CsvReadIndex(const CsvOptions& options);
    CsvReadIndex(const CsvReadIndex&) = delete;
    CsvReadIndex& operator=(const CsvReadIndex&) = delete;
    ~CsvReadIndex();

    // The reader's calls, bound to this index, which must outlive the read.
    const DecodeAlong& along() const { return along_; }

    // After the read: true when the index covers all of `text` (the reader took the parallel path
    // to its end and this index did not decline), with the records and whether the text ends
    // outside quotes, as scanCsvRecords gives them; false leaves the scan to the caller.
    bool finish(std::u16string_view text, std::vector<CsvRecord>& records, bool& balanced);
    // The delimiter the head decided (the given one, or the detected one).
    char16_t delimiter() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    DecodeAlong along_;
};

} // namespace mv::detail
