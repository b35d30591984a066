/*
 * Keeps sheets that share one table of texts. A pending sheet is an empty, named placeholder until
 * SheetAt is asked for it with a loader set.
 */
#include "platform/spreadsheet/document/workbook.h"

#include <stdexcept>

namespace spreadsheet {

void Workbook::SetFile(const std::filesystem::path& path) {
    path_ = path;
    name_ = path.filename().string();
}

Sheet& Workbook::AddSheet(std::string name) {
    return *sheets_.emplace_back(std::make_shared<Sheet>(std::move(name), strings_));
}

void Workbook::AddPendingSheet(std::string name) {
    AddSheet(std::move(name));
    // Sheets added by AddSheet since the last pending one get false here, which keeps the flags in
    // step with the sheet indexes.
    pending_.resize(sheets_.size(), false);
    pending_.back() = true;
}

const std::shared_ptr<Sheet>& Workbook::SheetAt(int index) const {
    if (index < 0 || index >= SheetCount()) throw std::out_of_range("нет листа с таким номером");
    const auto at = static_cast<std::size_t>(index);
    if (at < pending_.size() && pending_[at] && loader_) {
        // Read into a fresh sheet, so that a failure leaves no half-read cells behind.
        auto sheet = std::make_shared<Sheet>(sheets_[at]->Name(), strings_);
        loader_(index, *sheet);
        // Not reached when the loader throws, so the next call tries again.
        sheets_[at] = std::move(sheet);
        pending_[at] = false;
    }
    return sheets_[at];
}

}  // namespace spreadsheet
