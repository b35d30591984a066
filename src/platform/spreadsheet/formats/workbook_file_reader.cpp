#include "platform/spreadsheet/formats/workbook_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <orcus/orcus_ods.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <string>
#include <vector>

#include "platform/automation/hresult.h"
#include "platform/spreadsheet/formats/cell_text.h"
#include "platform/spreadsheet/formats/compound_file.h"
#include "platform/spreadsheet/formats/message_text.h"
#include "platform/spreadsheet/formats/ooxml_reader.h"
#include "platform/spreadsheet/formats/xls_reader.h"

namespace spreadsheet {
namespace {

namespace iface = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

class ReadFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

constexpr std::array<unsigned char, 8> kCompoundFileMagic{0xD0, 0xCF, 0x11, 0xE0,
                                                          0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view kZipMagic{"PK\x03\x04", 4};
constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

std::string DateTimeText(int year, int month, int day, int hour, int minute, double second) {
    char iso[96];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%09.6f", year, month, day, hour,
                  minute, second);
    return IsoDateTimeText(iso).value_or(iso);
}

// Cells outside the grid of a worksheet are dropped, as a spreadsheet application would.
bool OnGrid(row_t row, col_t col) {
    return row >= 0 && row < kMaxRows && col >= 0 && col < kMaxColumns;
}

class SharedStringsImport final : public iface::import_shared_strings {
  public:
    explicit SharedStringsImport(StringTable& table) : table_(table) {}

    size_t append(std::string_view s) override { return table_.Append(s); }
    size_t add(std::string_view s) override { return table_.Add(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_.append(s); }
    size_t commit_segments() override {
        const size_t index = table_.Append(segments_);
        segments_.clear();
        return index;
    }

  private:
    StringTable& table_;
    std::string segments_;
};

// A formula cell comes in as the result the file keeps for it.
class FormulaImport final : public iface::import_formula {
  public:
    explicit FormulaImport(Sheet& sheet) : sheet_(sheet) {}

    void set_position(row_t row, col_t col) override {
        row_ = row;
        col_ = col;
        result_ = Result::Empty;
    }
    void set_formula(orcus::spreadsheet::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override {
        result_ = Result::Text;
        text_ = value;
    }
    void set_result_value(double value) override {
        result_ = Result::Number;
        number_ = value;
    }
    void set_result_bool(bool value) override {
        result_ = Result::Boolean;
        boolean_ = value;
    }
    void set_result_empty() override { result_ = Result::Empty; }
    void commit() override {
        if (!OnGrid(row_, col_)) return;
        switch (result_) {
            case Result::Empty:
                sheet_.Clear(row_ + 1, col_ + 1);
                break;
            case Result::Number:
                sheet_.SetNumber(row_ + 1, col_ + 1, number_);
                break;
            case Result::Text:
                sheet_.SetText(row_ + 1, col_ + 1, text_);
                break;
            case Result::Boolean:
                sheet_.SetBoolean(row_ + 1, col_ + 1, boolean_);
                break;
        }
    }

  private:
    enum class Result { Empty, Number, Text, Boolean };
    Sheet& sheet_;
    row_t row_ = 0;
    col_t col_ = 0;
    Result result_ = Result::Empty;
    double number_ = 0;
    bool boolean_ = false;
    std::string text_;
};

class SheetImport final : public iface::import_sheet {
  public:
    explicit SheetImport(Sheet& sheet) : sheet_(sheet), formula_(sheet) {}

    iface::import_formula* get_formula() override { return &formula_; }

    void set_auto(row_t row, col_t col, std::string_view s) override {
        if (OnGrid(row, col)) sheet_.SetTyped(row + 1, col + 1, s);
    }
    void set_string(row_t row, col_t col, orcus::spreadsheet::string_id_t sindex) override {
        if (OnGrid(row, col)) sheet_.SetTextIndex(row + 1, col + 1, sindex);
    }
    void set_value(row_t row, col_t col, double value) override {
        if (OnGrid(row, col)) sheet_.SetNumber(row + 1, col + 1, value);
    }
    void set_bool(row_t row, col_t col, bool value) override {
        if (OnGrid(row, col)) sheet_.SetBoolean(row + 1, col + 1, value);
    }
    void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        if (OnGrid(row, col)) {
            sheet_.SetText(row + 1, col + 1, DateTimeText(year, month, day, hour, minute, second));
        }
    }
    void set_format(row_t, col_t, size_t) override {}
    void set_format(row_t, col_t, row_t, col_t, size_t) override {}
    void fill_down_cells(row_t src_row, col_t src_col, row_t range_size) override {
        if (!OnGrid(src_row, src_col)) return;
        const CellValue value = sheet_.Get(src_row + 1, src_col + 1);
        const std::string text(value.text);
        for (row_t r = src_row + 1; r <= src_row + range_size && r < kMaxRows; ++r) {
            switch (value.kind) {
                case CellKind::Empty:
                    sheet_.Clear(r + 1, src_col + 1);
                    break;
                case CellKind::Number:
                    sheet_.SetNumber(r + 1, src_col + 1, value.number);
                    break;
                case CellKind::Text:
                    sheet_.SetText(r + 1, src_col + 1, text);
                    break;
                case CellKind::Boolean:
                    sheet_.SetBoolean(r + 1, src_col + 1, value.boolean);
                    break;
            }
        }
    }
    orcus::spreadsheet::range_size_t get_sheet_size() const override {
        return {kMaxRows, kMaxColumns};
    }

  private:
    Sheet& sheet_;
    FormulaImport formula_;
};

// Cell references in "A1" form ("$B$7", "Sheet!C3" too), which the file reader asks about for
// every cell it places.
class ReferenceResolver final : public iface::import_reference_resolver {
  public:
    orcus::spreadsheet::src_address_t resolve_address(std::string_view address) override {
        if (const auto bang = address.rfind('!'); bang != std::string_view::npos) {
            address.remove_prefix(bang + 1);
        }
        orcus::spreadsheet::src_address_t result{0, 0, 0};
        std::size_t i = 0;
        if (i < address.size() && address[i] == '$') ++i;
        col_t column = 0;
        const std::size_t lettersFrom = i;
        for (; i < address.size(); ++i) {
            char c = address[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c < 'A' || c > 'Z' || column > kMaxColumns) break;
            column = column * 26 + (c - 'A' + 1);
        }
        if (i < address.size() && address[i] == '$') ++i;
        row_t row = 0;
        const std::size_t digitsFrom = i;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9' && row <= kMaxRows;
             ++i) {
            row = row * 10 + (address[i] - '0');
        }
        if (i == lettersFrom || i == digitsFrom || i != address.size() || row < 1 || column < 1 ||
            row > kMaxRows || column > kMaxColumns) {
            throw ReadFailure("неверная ссылка на ячейку «" + std::string(address) + "»");
        }
        result.row = row - 1;
        result.column = column - 1;
        return result;
    }
    orcus::spreadsheet::src_range_t resolve_range(std::string_view range) override {
        const auto colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto cell = resolve_address(range);
            return {cell, cell};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

// Streams the cells that the file reader finds straight into our sheets.
class WorkbookImport final : public iface::import_factory {
  public:
    explicit WorkbookImport(Workbook& book) : book_(book), strings_(*book.Strings()) {}

    iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    iface::import_reference_resolver* get_reference_resolver(
        orcus::spreadsheet::formula_ref_context_t) override {
        return &resolver_;
    }

    iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t, std::string_view name) override {
        Sheet& sheet = book_.AddSheet(std::string(name));
        return sheets_.emplace_back(std::make_unique<SheetImport>(sheet)).get();
    }
    iface::import_sheet* get_sheet(std::string_view name) override {
        for (int i = 0; i < book_.SheetCount(); ++i) {
            if (book_.SheetAt(i)->Name() == name) return sheets_[static_cast<size_t>(i)].get();
        }
        return nullptr;
    }
    iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override {
        if (index < 0 || static_cast<size_t>(index) >= sheets_.size()) return nullptr;
        return sheets_[static_cast<size_t>(index)].get();
    }
    void finalize() override {}

  private:
    Workbook& book_;
    SharedStringsImport strings_;
    ReferenceResolver resolver_;
    std::vector<std::unique_ptr<SheetImport>> sheets_;
};

struct ZipContent {
    bool hasWorkbookPart = false;
    bool odsMimeType = false;
    bool encrypted = false;
};

ZipContent LookIntoZip(const std::filesystem::path& file) {
    ZipContent content;
    try {
        orcus::zip_archive_stream_fd stream(file.c_str());
        orcus::zip_archive archive(&stream);
        archive.load();
        for (size_t i = 0; i < archive.get_file_entry_count(); ++i) {
            const std::string_view name = archive.get_file_entry_name(i);
            if (name == "xl/workbook.xml") content.hasWorkbookPart = true;
        }
        std::vector<unsigned char> data;
        if (archive.read_file_entry("mimetype", data)) {
            // The reader hands the entry back with a terminating zero.
            std::string_view mimeType(reinterpret_cast<const char*>(data.data()), data.size());
            while (!mimeType.empty() && mimeType.back() == '\0') mimeType.remove_suffix(1);
            content.odsMimeType = mimeType == kOdsMimeType;
        }
        data.clear();
        if (content.odsMimeType && archive.read_file_entry("META-INF/manifest.xml", data)) {
            const std::string_view manifest(reinterpret_cast<const char*>(data.data()),
                                            data.size());
            content.encrypted = manifest.find("encryption-data") != std::string_view::npos;
        }
    } catch (const std::exception&) {
        // A damaged archive is simply of no known format.
    }
    return content;
}

std::shared_ptr<Workbook> ReadOpenDocument(const std::filesystem::path& file) {
    auto book = std::make_shared<Workbook>(file.filename().string());
    WorkbookImport import(*book);
    try {
        orcus::orcus_ods reader(&import);
        reader.read_file(file.string());
    } catch (const std::exception&) {
        throw ReadFailure("файл повреждён: его содержимое не удалось разобрать");
    }
    return book;
}

// A file opened for reading after making sure it is a plain file: a pipe or a device at the
// path must not block the program or feed it without end.
class OpenedFile {
  public:
    explicit OpenedFile(const std::filesystem::path& file) {
        struct stat status {};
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
        if (content.hasWorkbookPart) return WorkbookFormat::OfficeOpenXml;
        if (content.odsMimeType) return WorkbookFormat::OpenDocument;
    }
    return WorkbookFormat::Unknown;
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
    throw automation::EOleException(
        automation::DISP_E_EXCEPTION,
        "Не удалось открыть книгу «" + file.string() + "»: " + ShortenQuotes(reason));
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
                if (LookIntoZip(file).encrypted) throw ReadFailure("книга защищена паролем");
                book = ReadOpenDocument(file);
                break;
            case WorkbookFormat::BinaryXls:
                book = ReadCompoundFile(opened, file);
                break;
            case WorkbookFormat::Unknown:
                throw ReadFailure(
                    "это не книга электронной таблицы или её формат не поддерживается");
        }
        if (!book || book->SheetCount() == 0) throw ReadFailure("в книге нет ни одного листа");
        book->SetFile(file);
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
