// Whole workbook files of one format (ROUTEFINDER_FUZZ_EXTENSION: ".xlsx", ".ods" or ".xls")
// through the reader the program uses. The format is told by the content, so each format's
// target differs in its seeds and in the name the file gets.
#include <cstddef>
#include <cstdint>

#include "support/clean_read.h"
#include "support/temporary_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::TemporaryInput input(ROUTEFINDER_FUZZ_EXTENSION);
    fuzz::ReadExpectingWorkbookOrCleanError(input.Write(data, size));
    return 0;
}
