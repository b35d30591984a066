// A workbook: its worksheets in order, the texts they share, and the name it is known by.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/sheet.h"
#include "platform/spreadsheet/string_table.h"

namespace spreadsheet {

class Workbook {
  public:
    explicit Workbook(std::string name) : name_(std::move(name)) {}

    // The file name without its folder once saved or opened, "Книга1" and so on before.
    [[nodiscard]] const std::string& Name() const { return name_; }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    void SetFile(const std::filesystem::path& path);

    Sheet& AddSheet(std::string name);
    [[nodiscard]] int SheetCount() const { return static_cast<int>(sheets_.size()); }
    // Index from 0; the sheet lives as long as someone holds it.
    [[nodiscard]] const std::shared_ptr<Sheet>& SheetAt(int index) const;

    [[nodiscard]] const std::shared_ptr<StringTable>& Strings() const { return strings_; }

  private:
    std::string name_;
    std::filesystem::path path_;
    std::shared_ptr<StringTable> strings_ = std::make_shared<StringTable>();
    std::vector<std::shared_ptr<Sheet>> sheets_;
};

}  // namespace spreadsheet
