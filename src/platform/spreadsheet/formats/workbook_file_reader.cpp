#include "platform/spreadsheet/formats/workbook_file_reader.h"

#include <fcntl.h>
#include <freexl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/automation/hresult.h"
#include "platform/spreadsheet/formats/ods_reader.h"
#include "platform/spreadsheet/formats/ooxml_reader.h"
#include "platform/spreadsheet/formats/zip_archive.h"

namespace spreadsheet {
namespace {

class ReadFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

constexpr std::array<unsigned char, 8> kCompoundFileMagic{0xD0, 0xCF, 0x11, 0xE0,
                                                          0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view kZipMagic{"PK\x03\x04", 4};
constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

struct ZipContent {
    bool hasWorkbookPart = false;
    bool odsMimeType = false;
};

ZipContent LookIntoZip(const std::filesystem::path& file) {
    ZipContent content;
    try {
        const ZipArchive archive(file);
        content.hasWorkbookPart = archive.Contains("xl/workbook.xml");
        content.odsMimeType = archive.ReadAll("mimetype", 256) == kOdsMimeType;
    } catch (const WorkbookReadError&) {
        // A damaged archive is simply of no known format.
    }
    return content;
}

class FreeXlHandle {
  public:
    FreeXlHandle() = default;
    ~FreeXlHandle() {
        if (handle_ != nullptr) freexl_close(handle_);
    }
    FreeXlHandle(const FreeXlHandle&) = delete;
    FreeXlHandle& operator=(const FreeXlHandle&) = delete;
    const void** Out() { return &handle_; }
    [[nodiscard]] const void* Get() const { return handle_; }

  private:
    const void* handle_ = nullptr;
};

std::shared_ptr<Workbook> ReadWithFreeXl(const std::filesystem::path& file) {
    FreeXlHandle handle;
    if (freexl_open(file.c_str(), handle.Out()) != FREEXL_OK) {
        throw ReadFailure("файл повреждён или это не книга старого формата");
    }
    unsigned int info = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        throw ReadFailure("книга защищена паролем");
    }
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) {
        throw ReadFailure("не удалось прочесть список листов");
    }
    auto book = std::make_shared<Workbook>(file.filename().string());
    for (unsigned int index = 0; index < sheetCount; ++index) {
        const auto sheetIndex = static_cast<unsigned short>(index);
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle.Get(), sheetIndex, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle.Get(), sheetIndex) != FREEXL_OK) {
            throw ReadFailure("лист " + std::to_string(index + 1) + " не удалось прочесть");
        }
        Sheet& sheet = book->AddSheet(name != nullptr ? name : "");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle.Get(), &rows, &columns) != FREEXL_OK) continue;
        for (unsigned int r = 0; r < rows && r < static_cast<unsigned>(kMaxRows); ++r) {
            for (unsigned short c = 0; c < columns && c < kMaxColumns; ++c) {
                FreeXL_CellValue cell{};
                if (freexl_get_cell_value(handle.Get(), r, c, &cell) != FREEXL_OK) continue;
                const int row = static_cast<int>(r) + 1;
                const int column = c + 1;
                switch (cell.type) {
                    case FREEXL_CELL_INT:
                        sheet.SetNumber(row, column, cell.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        sheet.SetNumber(row, column, cell.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        if (cell.value.text_value != nullptr) {
                            sheet.SetText(row, column, cell.value.text_value);
                        }
                        break;
                    default:
                        break;
                }
            }
        }
    }
    return book;
}

WorkbookFormat Detect(const std::filesystem::path& file) {
    // Not blocking: a FIFO or a device at the path must not hang the open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) throw ReadFailure("файл не найден");
        throw ReadFailure(std::string("файл не удалось открыть для чтения: ") + strerror(errno));
    }
    struct stat status {};
    std::array<char, 8> head{};
    ssize_t read = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        read = ::pread(fd, head.data(), head.size(), 0);
    }
    ::close(fd);
    if (!S_ISREG(status.st_mode)) throw ReadFailure("это не обычный файл");
    if (read < 0) throw ReadFailure("файл не удалось прочесть");
    const auto got = static_cast<size_t>(read);
    if (got == head.size() && std::memcmp(head.data(), kCompoundFileMagic.data(), 8) == 0) {
        return WorkbookFormat::BinaryXls;
    }
    if (got >= kZipMagic.size() && std::string_view(head.data(), kZipMagic.size()) == kZipMagic) {
        const ZipContent content = LookIntoZip(file);
        if (content.hasWorkbookPart) return WorkbookFormat::OfficeOpenXml;
        if (content.odsMimeType) return WorkbookFormat::OpenDocument;
    }
    return WorkbookFormat::Unknown;
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
    throw automation::EOleException(automation::DISP_E_EXCEPTION,
                                    "Не удалось открыть книгу «" + file.string() + "»: " + reason);
}

}  // namespace

WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& file) {
    try {
        return Detect(file);
    } catch (const ReadFailure& failure) {
        Fail(file, failure.what());
    }
}

std::shared_ptr<Workbook> ReadWorkbookFile(const std::filesystem::path& file) {
    try {
        std::shared_ptr<Workbook> book;
        switch (Detect(file)) {
            case WorkbookFormat::OfficeOpenXml:
                book = ReadOfficeOpenXml(file);
                break;
            case WorkbookFormat::OpenDocument:
                book = ReadOpenDocument(file);
                break;
            case WorkbookFormat::BinaryXls:
                book = ReadWithFreeXl(file);
                break;
            case WorkbookFormat::Unknown:
                throw ReadFailure(
                    "это не книга электронной таблицы или её формат не поддерживается");
        }
        if (!book || book->SheetCount() == 0) throw ReadFailure("в книге нет ни одного листа");
        book->SetFile(file);
        if (auto loader = book->Loader()) {
            // A later sheet that cannot be read fails as the opening would have.
            book->SetSheetLoader([file, loader = std::move(loader)](int index, Sheet& sheet) {
                try {
                    loader(index, sheet);
                } catch (const WorkbookReadError& failure) {
                    Fail(file, failure.what());
                } catch (const std::bad_alloc&) {
                    Fail(file, "книга не помещается в памяти");
                }
            });
        }
        return book;
    } catch (const ReadFailure& failure) {
        Fail(file, failure.what());
    } catch (const WorkbookReadError& failure) {
        Fail(file, failure.what());
    } catch (const std::bad_alloc&) {
        Fail(file, "книга не помещается в памяти");
    }
}

}  // namespace spreadsheet
