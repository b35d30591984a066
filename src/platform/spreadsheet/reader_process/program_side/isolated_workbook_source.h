// Workbooks read by a reader program in a process of its own, started for each file, so that a
// fault in a file library (a crash, a hang, memory without end) costs only that process.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "platform/spreadsheet/formats/workbook_file_source.h"

namespace spreadsheet {

// What one read may use before it is stopped. Processor time bounds the work; on a busy machine
// the same work takes longer, so the reader is ended for time on the clock only when its
// processor time stands still (a hang, or a reader stopped) or at a ceiling far past any read.
struct ReaderLimits {
    std::uint64_t addressSpaceBytes = std::uint64_t{1} << 30;
    int processorSeconds = 10;
    std::chrono::milliseconds stallTime{10000};
    std::chrono::milliseconds wallTime{std::chrono::minutes(5)};
};

class IsolatedWorkbookSource final : public WorkbookFileSource {
  public:
    explicit IsolatedWorkbookSource(std::filesystem::path reader, ReaderLimits limits = {});

    // The file's first sheet with every cell, as the reader program sends it back. Throws
    // std::bad_alloc, not WorkbookFileError, when the program itself runs out of memory.
    std::shared_ptr<Workbook> Read(const std::filesystem::path& file) override;

    // Whether the address-space limit is set: AddressSanitizer needs far more address space
    // than any limit worth setting, so its builds go without.
    static bool LimitsAddressSpace();

  private:
    std::shared_ptr<Workbook> ReadInReader(const std::filesystem::path& file);

    std::filesystem::path reader_;
    ReaderLimits limits_;
};

// The reader program where an installation (or the build tree) keeps it for this program.
std::filesystem::path ReaderBeside(const std::filesystem::path& program);
// The same for the running program.
std::filesystem::path ReaderBesideProgram();

}  // namespace spreadsheet
