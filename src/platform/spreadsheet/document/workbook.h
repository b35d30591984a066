// A workbook: its worksheets in order, the texts they share, and the name it is known by.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/document/string_table.h"

namespace spreadsheet {

class Workbook {
  public:
    explicit Workbook(std::string name) : name_(std::move(name)) {}

    // The file name without its folder once saved or opened, "Книга1" and so on before.
    [[nodiscard]] const std::string& Name() const { return name_; }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    void SetFile(const std::filesystem::path& path);

    Sheet& AddSheet(std::string name);
    // Fills a sheet of a workbook read from a file, by its index, with the cells the file holds.
    using SheetLoader = std::function<void(int index, Sheet& sheet)>;
    // A sheet whose cells the loader reads only when the sheet is first asked for: a file may
    // hold many sheets, and only the first one is usually wanted.
    void AddPendingSheet(std::string name);
    void SetSheetLoader(SheetLoader loader) { loader_ = std::move(loader); }
    [[nodiscard]] const SheetLoader& Loader() const { return loader_; }
    [[nodiscard]] int SheetCount() const { return static_cast<int>(sheets_.size()); }
    // Index from 0; the sheet lives as long as someone holds it. A pending sheet is read first;
    // when that fails, the failure leaves here and the sheet stays pending.
    [[nodiscard]] const std::shared_ptr<Sheet>& SheetAt(int index) const;

    [[nodiscard]] const std::shared_ptr<StringTable>& Strings() const { return strings_; }

  private:
    std::string name_;
    std::filesystem::path path_;
    std::shared_ptr<StringTable> strings_ = std::make_shared<StringTable>();
    mutable std::vector<std::shared_ptr<Sheet>> sheets_;
    mutable std::vector<bool> pending_;  // by index; shorter when the last sheets are read
    SheetLoader loader_;
};

}  // namespace spreadsheet
