#include "platform/spreadsheet/formats/reader/workbook_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/cells/cell_text.h"
#include "platform/spreadsheet/formats/container/compound_file.h"
#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/formats/ods/ods_reader.h"
#include "platform/spreadsheet/formats/xls/xls_reader.h"
#include "platform/spreadsheet/formats/xlsx/ooxml_reader.h"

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
    bool binaryWorkbookPart = false;  // the binary form of the format (.xlsb)
    bool odsMimeType = false;
};

// A package without its mimetype entry is still a spreadsheet when its manifest says so (the
// type of the package as a whole, "/", comes with the spreadsheet's media type).
bool ManifestSaysSpreadsheet(const ZipArchive& archive) {
    if (!archive.Contains("content.xml")) return false;
    const auto manifest = archive.ReadAll("META-INF/manifest.xml", kMaxSmallPart);
    if (!manifest) return false;
    const std::string quoted = "\"" + std::string(kOdsMimeType);
    return manifest->find(quoted + "\"") != std::string::npos ||
           manifest->find(quoted + "-template\"") != std::string::npos;
}

ZipContent LookIntoZip(const std::filesystem::path& file) {
    ZipContent content;
    try {
        const ZipArchive archive(file);
        content.hasWorkbookPart = archive.Contains("xl/workbook.xml");
        const auto mimeType = archive.ReadAll("mimetype", 256);
        content.odsMimeType = mimeType
                                  ? *mimeType == kOdsMimeType
                                  : !content.hasWorkbookPart && ManifestSaysSpreadsheet(archive);
        // Where the package's relationships put it, when not at the usual place.
        if (!content.hasWorkbookPart && !content.odsMimeType && archive.Contains("_rels/.rels")) {
            const std::string part = WorkbookPartName(archive);
            content.hasWorkbookPart = archive.Contains(part);
            content.binaryWorkbookPart = content.hasWorkbookPart && part.size() > 4 &&
                                         part.substr(part.size() - 4) == ".bin";
        }
    } catch (const WorkbookReadError&) {
        // A damaged archive is simply of no known format.
    }
    return content;
}

// A file opened for reading after making sure it is a plain file: a pipe or a device at the
// path must not block the program or feed it without end.
class OpenedFile {
  public:
    explicit OpenedFile(const std::filesystem::path& file) {
        struct stat status{};
        if (::stat(file.c_str(), &status) != 0) throw ReadFailure(OpenErrorText(errno));
        CheckKind(status);
        fd_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) throw ReadFailure(OpenErrorText(errno));
        // The path may have changed between the look and the open.
        if (::fstat(fd_, &status) != 0) throw ReadFailure("файл не удалось прочесть");
        CheckKind(status);
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
    ~OpenedFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    [[nodiscard]] std::uint64_t Size() const { return size_; }

    // Up to count bytes from the start; fewer when the file is shorter than it said.
    [[nodiscard]] std::vector<unsigned char> Read(std::size_t count) const {
        std::vector<unsigned char> bytes(count);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got =
                ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw ReadFailure("файл не удалось прочесть");
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
        return bytes;
    }

  private:
    static void CheckKind(const struct stat& status) {
        if (S_ISDIR(status.st_mode)) throw ReadFailure("это папка, а не файл");
        if (!S_ISREG(status.st_mode)) {
            throw ReadFailure("это не обычный файл, а канал, устройство или сокет");
        }
    }

    static std::string OpenErrorText(int error) {
        switch (error) {
            case ENOENT:
                return "файл не найден";
            case ENOTDIR:
                return "файл не найден: часть пути не папка";
            case ELOOP:
                return "символические ссылки на пути к файлу замкнуты в кольцо";
            case EACCES:
            case EPERM:
                return "нет прав на чтение файла или на вход в его папку";
            case ENAMETOOLONG:
                return "слишком длинное имя файла";
            case EMFILE:
            case ENFILE:
            case ENOMEM:
                return "не хватает ресурсов системы, чтобы открыть файл";
            default:
                return "файл не удалось открыть (код ошибки системы " + std::to_string(error) + ")";
        }
    }

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Larger than any workbook of the older binary format a person keeps.
constexpr std::uint64_t kMaxBinaryFileSize = 256u << 20;

std::shared_ptr<Workbook> ReadCompoundFile(const OpenedFile& opened,
                                           const std::filesystem::path& file) {
    if (opened.Size() > kMaxBinaryFileSize) throw ReadFailure("файл слишком велик для книги");
    try {
        const CompoundFile container(opened.Read(static_cast<std::size_t>(opened.Size())));
        // Newer workbooks saved with a password come in this container too.
        if (container.HasStream("EncryptedPackage") || container.HasStream("EncryptionInfo")) {
            throw ReadFailure("книга защищена паролем");
        }
        return ReadBinaryXls(container, file.filename().string());
    } catch (const XlsProtectedError& failure) {
        throw ReadFailure(failure.what());
    } catch (const XlsReadError& failure) {
        throw ReadFailure(std::string("файл повреждён: ") + failure.what());
    } catch (const CompoundFileError& failure) {
        throw ReadFailure(std::string("файл повреждён: ") + failure.what());
    }
}

WorkbookFormat Detect(const OpenedFile& opened, const std::filesystem::path& file) {
    const std::vector<unsigned char> head = opened.Read(8);
    if (head.size() == kCompoundFileMagic.size() &&
        std::equal(head.begin(), head.end(), kCompoundFileMagic.begin())) {
        return WorkbookFormat::BinaryXls;
    }
    if (head.size() >= kZipMagic.size() &&
        std::equal(kZipMagic.begin(), kZipMagic.end(), head.begin())) {
        const ZipContent content = LookIntoZip(file);
        if (content.binaryWorkbookPart) return WorkbookFormat::BinaryOfficeOpenXml;
        if (content.hasWorkbookPart) return WorkbookFormat::OfficeOpenXml;
        if (content.odsMimeType) return WorkbookFormat::OpenDocument;
    }
    return WorkbookFormat::Unknown;
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
    throw WorkbookFileError(WorkbookFileError::Step::Open, file, reason);
}

}  // namespace

WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& file) {
    try {
        const OpenedFile opened(file);
        return Detect(opened, file);
    } catch (const ReadFailure& failure) {
        Fail(file, failure.what());
    }
}

std::shared_ptr<Workbook> ReadWorkbookFile(const std::filesystem::path& file) {
    try {
        std::shared_ptr<Workbook> book;
        const OpenedFile opened(file);
        switch (Detect(opened, file)) {
            case WorkbookFormat::OfficeOpenXml:
                book = ReadOfficeOpenXml(file);
                break;
            case WorkbookFormat::OpenDocument:
                book = ReadOpenDocument(file);
                break;
            case WorkbookFormat::BinaryXls:
                book = ReadCompoundFile(opened, file);
                break;
            case WorkbookFormat::BinaryOfficeOpenXml:
                throw ReadFailure(
                    "это двоичная книга (.xlsb), а этот формат программа не читает; сохраните "
                    "книгу в формате .xlsx, .ods или .xls");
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
    } catch (const std::exception&) {
        // What a library says in its own words means nothing to the person at the program.
        Fail(file, "файл повреждён или его формат не поддерживается");
    }
}

}  // namespace spreadsheet
