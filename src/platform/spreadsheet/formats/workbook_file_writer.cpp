#include "platform/spreadsheet/formats/workbook_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/automation/hresult.h"

namespace spreadsheet {
namespace {

// The longest text a cell of the format may hold.
constexpr std::size_t kMaxCellText = 32767;

class SaveFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string ReasonOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "папка не существует";
        case EACCES:
        case EPERM:
            return "нет прав на запись в папку";
        case EROFS:
            return "диск доступен только для чтения";
        case ENOSPC:
        case EDQUOT:
            return "на диске нет места";
        case EISDIR:
            return "под этим именем уже есть папка";
        default:
            return std::strerror(error);
    }
}

std::string CellName(int row, int column) {
    std::string letters;
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters + std::to_string(row);
}

// The temporary file beside the target; removed again unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::string name = ".";
        name += target.filename().string();
        name += ".XXXXXX";
        std::string pattern = (target.parent_path() / name).string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw SaveFailure(ReasonOf(errno));
        // mkstemp makes the file private; a saved workbook gets the usual permissions.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, static_cast<mode_t>(0666) & ~mask);
        close(fd);
        path_ = pattern;
    }
    ~TemporaryFile() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

  private:
    std::string path_;
};

void WriteSheet(lxw_workbook* file, const Sheet& sheet) {
    lxw_worksheet* out = workbook_add_worksheet(file, sheet.Name().c_str());
    if (out == nullptr) throw SaveFailure("лист «" + sheet.Name() + "» не удалось добавить");
    const CellAddress last = sheet.LastCell();
    // Row by row, as the constant-memory mode of the writer needs.
    for (int row = 1; row <= last.row; ++row) {
        for (int column = 1; column <= last.column; ++column) {
            const CellValue value = sheet.Get(row, column);
            const auto r = static_cast<lxw_row_t>(row - 1);
            const auto c = static_cast<lxw_col_t>(column - 1);
            lxw_error error = LXW_NO_ERROR;
            switch (value.kind) {
                case CellKind::Empty:
                    continue;
                case CellKind::Number:
                    error = worksheet_write_number(out, r, c, value.number, nullptr);
                    break;
                case CellKind::Text: {
                    if (value.text.size() > kMaxCellText) {
                        throw SaveFailure("в ячейке " + CellName(row, column) +
                                          " текст длиннее 32767 знаков");
                    }
                    const std::string text(value.text);
                    error = worksheet_write_string(out, r, c, text.c_str(), nullptr);
                    break;
                }
                case CellKind::Boolean:
                    error = worksheet_write_boolean(out, r, c, value.boolean ? 1 : 0, nullptr);
                    break;
            }
            if (error != LXW_NO_ERROR) {
                throw SaveFailure("ячейку " + CellName(row, column) +
                                  " не удалось записать: " + lxw_strerror(error));
            }
        }
    }
}

// On the disk before the rename, so that a crash cannot leave an empty file under the name.
void FlushToDisk(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) throw SaveFailure(ReasonOf(errno));
    const int result = fsync(fd);
    const int error = errno;
    close(fd);
    if (result != 0) throw SaveFailure(ReasonOf(error));
}

void WriteFile(const Workbook& book, const std::string& path, const std::filesystem::path& folder) {
    std::string tmpdir = folder.string();
    lxw_workbook_options options{};
    // Streamed row by row: texts go inline into their cells, and a large table never sits in
    // memory twice.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* file = workbook_new_opt(path.c_str(), &options);
    if (file == nullptr) throw SaveFailure("не хватило памяти для записи книги");
    try {
        for (int i = 0; i < book.SheetCount(); ++i) WriteSheet(file, *book.SheetAt(i));
    } catch (...) {
        workbook_close(file);
        throw;
    }
    errno = 0;
    const lxw_error error = workbook_close(file);
    if (error != LXW_NO_ERROR) {
        const bool fileError =
            error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE;
        throw SaveFailure(fileError && errno != 0 ? ReasonOf(errno)
                                                  : std::string(lxw_strerror(error)));
    }
}

}  // namespace

void WriteWorkbookFile(const Workbook& book, const std::filesystem::path& target) {
    try {
        if (book.SheetCount() == 0) throw SaveFailure("в книге нет ни одного листа");
        if (target.filename().empty()) throw SaveFailure("не указано имя файла");
        std::error_code error;
        if (std::filesystem::is_directory(target, error)) {
            throw SaveFailure(ReasonOf(EISDIR));
        }
        const std::filesystem::path folder =
            target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        TemporaryFile temporary(folder / target.filename());
        WriteFile(book, temporary.Path(), folder);
        FlushToDisk(temporary.Path());
        if (std::rename(temporary.Path().c_str(), target.c_str()) != 0) {
            throw SaveFailure(ReasonOf(errno));
        }
        temporary.Keep();
    } catch (const SaveFailure& failure) {
        throw automation::EOleException(
            automation::DISP_E_EXCEPTION,
            "Не удалось сохранить книгу «" + target.string() + "»: " + failure.what(),
            {target.string(), failure.what()});
    }
}

}  // namespace spreadsheet
