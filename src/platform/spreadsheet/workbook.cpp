/*
 * Keeps the sheets in order and gives the ones it adds a single string table, so a text index
 * means the same in them.
 */
#include "platform/spreadsheet/workbook.h"

#include <stdexcept>

namespace spreadsheet {

void Workbook::SetFile(const std::filesystem::path& path) {
    path_ = path;
    name_ = path.filename().string();
}

Sheet& Workbook::AddSheet(std::string name) {
    return *sheets_.emplace_back(std::make_shared<Sheet>(std::move(name), strings_));
}

// The reference points into the sheet list, so copy the pointer before adding sheets.
const std::shared_ptr<Sheet>& Workbook::SheetAt(int index) const {
    if (index < 0 || index >= SheetCount()) throw std::out_of_range("нет листа с таким номером");
    return sheets_[static_cast<std::size_t>(index)];
}

}  // namespace spreadsheet
