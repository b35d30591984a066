#include "platform/spreadsheet/formats/reader/workbook_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/cells/cell_text.h"
#include "platform/spreadsheet/formats/container/compound_file.h"
#include "platform/spreadsheet/formats/container/read_only_file.h"
#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/formats/ods/ods_reader.h"
#include "platform/spreadsheet/formats/reader/sheet_message.h"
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

ZipContent LookIntoZip(const std::shared_ptr<const ZipArchive>& zip) {
    ZipContent content;
    try {
        if (!zip) return content;
        const ZipArchive& archive = *zip;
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

// Larger than any workbook of the older binary format a person keeps.
constexpr std::uint64_t kMaxBinaryFileSize = 256u << 20;

// Up to count bytes from the start; fewer when the file is shorter than it said.
std::vector<unsigned char> ReadStart(const ReadOnlyFile& file, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    bytes.resize(file.ReadAt(0, bytes.data(), count));
    return bytes;
}

std::shared_ptr<Workbook> ReadCompoundFile(const ReadOnlyFile& opened,
                                           const std::string& bookName) {
    if (opened.Size() > kMaxBinaryFileSize) throw ReadFailure("файл слишком велик для книги");
    try {
        const CompoundFile container(ReadStart(opened, static_cast<std::size_t>(opened.Size())));
        // Newer workbooks saved with a password come in this container too.
        if (container.HasStream("EncryptedPackage") || container.HasStream("EncryptionInfo")) {
            throw ReadFailure("книга защищена паролем");
        }
        return ReadBinaryXls(container, bookName);
    } catch (const XlsProtectedError& failure) {
        throw ReadFailure(failure.what());
    } catch (const XlsReadError& failure) {
        throw ReadFailure(std::string("файл повреждён: ") + failure.what());
    } catch (const CompoundFileError& failure) {
        throw ReadFailure(std::string("файл повреждён: ") + failure.what());
    }
}

// The archive is opened once to look into it and kept for the reading.
struct Detected {
    WorkbookFormat format = WorkbookFormat::Unknown;
    std::shared_ptr<const ZipArchive> archive;
};

Detected Detect(const std::shared_ptr<const ReadOnlyFile>& opened) {
    const std::vector<unsigned char> head = ReadStart(*opened, 8);
    if (head.size() == kCompoundFileMagic.size() &&
        std::equal(head.begin(), head.end(), kCompoundFileMagic.begin())) {
        return {WorkbookFormat::BinaryXls, nullptr};
    }
    if (head.size() >= kZipMagic.size() &&
        std::equal(kZipMagic.begin(), kZipMagic.end(), head.begin())) {
        std::shared_ptr<const ZipArchive> archive;
        try {
            archive = std::make_shared<const ZipArchive>(opened);
        } catch (const WorkbookReadError&) {
            // A damaged archive is simply of no known format.
        }
        const ZipContent content = LookIntoZip(archive);
        if (content.binaryWorkbookPart) return {WorkbookFormat::BinaryOfficeOpenXml, nullptr};
        if (content.hasWorkbookPart) return {WorkbookFormat::OfficeOpenXml, archive};
        if (content.odsMimeType) return {WorkbookFormat::OpenDocument, archive};
    }
    return {};
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
    throw WorkbookFileError(WorkbookFileError::Step::Open, file, reason);
}

}  // namespace

WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& file) {
    try {
        return Detect(OpenWorkbookFile(file)).format;
    } catch (const WorkbookReadError& failure) {
        Fail(file, failure.what());
    }
}

namespace {

// What a read throws becomes a WorkbookReadError; a message's own refusal stays what it is.
template <class Read>
auto ReadingFailures(const Read& read) {
    try {
        return read();
    } catch (const ReadFailure& failure) {
        throw WorkbookReadError(failure.what());
    } catch (const WorkbookReadError&) {
        throw;
    } catch (const SheetMessageError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw WorkbookReadError("книга не помещается в памяти");
    } catch (const std::exception&) {
        // What a library says in its own words means nothing to the person at the program.
        throw WorkbookReadError("файл повреждён или его формат не поддерживается");
    }
}

std::shared_ptr<Workbook> ReadDetected(Detected detected,
                                       const std::shared_ptr<const ReadOnlyFile>& file,
                                       const std::string& bookName) {
    return ReadingFailures([&] {
        std::shared_ptr<Workbook> book;
        switch (detected.format) {
            case WorkbookFormat::OfficeOpenXml:
                book = ReadOfficeOpenXml(std::move(detected.archive), bookName);
                break;
            case WorkbookFormat::OpenDocument:
                book = ReadOpenDocument(std::move(detected.archive), bookName);
                break;
            case WorkbookFormat::BinaryXls:
                book = ReadCompoundFile(*file, bookName);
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
        if (auto loader = book->Loader()) {
            // A later sheet that cannot be read fails as the opening would have.
            book->SetSheetLoader([loader = std::move(loader)](int index, Sheet& sheet) {
                try {
                    loader(index, sheet);
                } catch (const std::bad_alloc&) {
                    throw WorkbookReadError("книга не помещается в памяти");
                }
            });
        }
        return book;
    });
}

}  // namespace

std::shared_ptr<Workbook> ReadWorkbookFile(const std::shared_ptr<const ReadOnlyFile>& file,
                                           const std::string& bookName) {
    return ReadDetected(ReadingFailures([&] { return Detect(file); }), file, bookName);
}

std::vector<std::byte> ReadFirstSheetMessage(const std::shared_ptr<const ReadOnlyFile>& file) {
    Detected detected = ReadingFailures([&] { return Detect(file); });
    if (detected.format == WorkbookFormat::OfficeOpenXml) {
        return ReadingFailures([&] {
            std::optional<SheetMessageWriter> out;
            ReadOfficeOpenXmlFirstSheet(
                std::move(detected.archive),
                [&](const std::string& sheetName) -> CellSink& { return out.emplace(sheetName); });
            return out->Finish();
        });
    }
    const std::shared_ptr<Workbook> book = ReadDetected(std::move(detected), file, "");
    return EncodeSheetMessage(*book->SheetAt(0));
}

std::shared_ptr<Workbook> ReadWorkbookFile(const std::filesystem::path& file) {
    try {
        std::shared_ptr<Workbook> book =
            ReadWorkbookFile(OpenWorkbookFile(file), file.filename().string());
        book->SetFile(file);
        if (auto loader = book->Loader()) {
            book->SetSheetLoader([file, loader = std::move(loader)](int index, Sheet& sheet) {
                try {
                    loader(index, sheet);
                } catch (const WorkbookReadError& failure) {
                    Fail(file, failure.what());
                }
            });
        }
        return book;
    } catch (const WorkbookReadError& failure) {
        Fail(file, failure.what());
    } catch (const std::bad_alloc&) {
        Fail(file, "книга не помещается в памяти");
    }
}

}  // namespace spreadsheet
