#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/formats/cells/cell_text.h"
#include "platform/spreadsheet/formats/container/compound_file.h"
#include "platform/spreadsheet/formats/container/read_only_file.h"
#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/formats/ods/ods_reader.h"
#include "platform/spreadsheet/formats/xls/xls_reader.h"
#include "platform/spreadsheet/formats/xlsx/ooxml_reader.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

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

// What formats are told apart by: the file's first bytes, and what a zip archive holds. The
// archive is opened once, to look into it and to read it.
struct FileLook {
    bool compoundFile = false;
    std::shared_ptr<const ZipArchive> archive;  // when the file is a zip archive that opens
    ZipContent zip;
};

FileLook LookAt(const std::shared_ptr<const ReadOnlyFile>& opened) {
    FileLook look;
    const std::vector<unsigned char> head = ReadStart(*opened, 8);
    look.compoundFile = head.size() == kCompoundFileMagic.size() &&
                        std::equal(head.begin(), head.end(), kCompoundFileMagic.begin());
    if (head.size() >= kZipMagic.size() &&
        std::equal(kZipMagic.begin(), kZipMagic.end(), head.begin())) {
        try {
            look.archive = std::make_shared<const ZipArchive>(opened);
        } catch (const WorkbookReadError&) {
            // A damaged archive is simply of no known format.
        }
        look.zip = LookIntoZip(look.archive);
    }
    return look;
}

using SinkFor = std::function<CellSink&(const std::string& sheetName)>;

// A format the program knows: how its files are recognised, how people name them, and how it is
// read. The first format in the table that recognises a file is the file's, whatever its name.
struct Format {
    WorkbookFormat format;
    std::string_view extension;
    bool (*recognises)(const FileLook& look);
    // Every sheet by name, the first with its cells; null for a format known but not read.
    std::shared_ptr<Workbook> (*read)(const FileLook& look, const ReadOnlyFile& file,
                                      const std::string& bookName);
    // The first sheet's cells straight into a sink as the file is scanned, where the format can;
    // null for the cells of the sheet read.
    void (*readFirstSheet)(const FileLook& look, const SinkFor& sinkFor);
    // Why a format known but not read is not (the saving formats named after it).
    std::string_view notRead;
};

constexpr Format kFormats[] = {
    {WorkbookFormat::BinaryOfficeOpenXml, ".xlsb",
     [](const FileLook& look) { return look.zip.binaryWorkbookPart; }, nullptr, nullptr,
     "это двоичная книга (.xlsb), а этот формат программа не читает"},
    {WorkbookFormat::OfficeOpenXml,
     ".xlsx",
     [](const FileLook& look) { return look.zip.hasWorkbookPart; },
     [](const FileLook& look, const ReadOnlyFile&, const std::string& bookName) {
         return ReadOfficeOpenXml(look.archive, bookName);
     },
     [](const FileLook& look, const SinkFor& sinkFor) {
         ReadOfficeOpenXmlFirstSheet(look.archive, sinkFor);
     },
     {}},
    {WorkbookFormat::OpenDocument,
     ".ods",
     [](const FileLook& look) { return look.zip.odsMimeType; },
     [](const FileLook& look, const ReadOnlyFile&, const std::string& bookName) {
         return ReadOpenDocument(look.archive, bookName);
     },
     nullptr,
     {}},
    {WorkbookFormat::BinaryXls,
     ".xls",
     [](const FileLook& look) { return look.compoundFile; },
     [](const FileLook&, const ReadOnlyFile& file, const std::string& bookName) {
         return ReadCompoundFile(file, bookName);
     },
     nullptr,
     {}},
};

// ".xlsx, .ods или .xls": the formats the program reads, as a person saves a book in them.
std::string ReadFormatsText() {
    std::vector<std::string_view> read;
    for (const Format& format : kFormats) {
        if (format.read != nullptr) read.push_back(format.extension);
    }
    std::string text;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (i > 0) text += i + 1 == read.size() ? " или " : ", ";
        text += read[i];
    }
    return text;
}

struct Detected {
    const Format* format = nullptr;  // none for a file of no known format
    FileLook look;
};

Detected Detect(const std::shared_ptr<const ReadOnlyFile>& opened) {
    Detected detected{nullptr, LookAt(opened)};
    for (const Format& format : kFormats) {
        if (format.recognises(detected.look)) {
            detected.format = &format;
            break;
        }
    }
    return detected;
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
    throw WorkbookFileError(WorkbookFileError::Step::Open, file, reason);
}

}  // namespace

WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& file) {
    try {
        const Detected detected = Detect(OpenWorkbookFile(file));
        return detected.format != nullptr ? detected.format->format : WorkbookFormat::Unknown;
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

std::shared_ptr<Workbook> ReadDetected(const Detected& detected,
                                       const std::shared_ptr<const ReadOnlyFile>& file,
                                       const std::string& bookName) {
    return ReadingFailures([&] {
        if (detected.format == nullptr) {
            throw ReadFailure("это не книга электронной таблицы или её формат не поддерживается");
        }
        if (detected.format->read == nullptr) {
            throw ReadFailure(std::string(detected.format->notRead) +
                              "; сохраните книгу в формате " + ReadFormatsText());
        }
        std::shared_ptr<Workbook> book = detected.format->read(detected.look, *file, bookName);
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
    const Detected detected = ReadingFailures([&] { return Detect(file); });
    if (detected.format != nullptr && detected.format->readFirstSheet != nullptr) {
        return ReadingFailures([&] {
            std::optional<SheetMessageWriter> out;
            detected.format->readFirstSheet(
                detected.look,
                [&](const std::string& sheetName) -> CellSink& { return out.emplace(sheetName); });
            return out->Finish();
        });
    }
    const std::shared_ptr<Workbook> book = ReadDetected(detected, file, "");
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
