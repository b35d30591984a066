// The failure of opening or saving a workbook file, as the file layer reports it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace spreadsheet {

// Names the file and the step, and says why in Russian; the bare reason and the file stay
// apart, so that a caller can say in its own words what failed and still quote why.
class WorkbookFileError : public std::runtime_error {
  public:
    enum class Step : std::uint8_t { Open, Save };

    WorkbookFileError(Step step, const std::filesystem::path& file, std::string reason);

    [[nodiscard]] Step WhatFailed() const { return step_; }
    [[nodiscard]] const std::string& File() const { return file_; }
    [[nodiscard]] const std::string& Reason() const { return reason_; }

  private:
    Step step_;
    std::string file_;
    std::string reason_;
};

}  // namespace spreadsheet
