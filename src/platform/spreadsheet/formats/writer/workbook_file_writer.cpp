#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "platform/spreadsheet/formats/container/zip_writer.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/formats/xlsx/ooxml_writer.h"

namespace spreadsheet {
namespace {

// ISA-L's level 2: on the full 2001 x 2001 table as fast as its level 1 and a little smaller,
// the same size as zlib at its default level in a twelfth of its time (bench/deflate_bench).
constexpr int kDeflateLevel = 2;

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
        case ELOOP:
            return "символические ссылки по этому пути ведут по кругу";
        case ENAMETOOLONG:
            return "слишком длинное имя файла";
        case EFBIG:
            return "файл слишком велик для этого диска";
        case EIO:
            return "ошибка ввода-вывода на диске";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        case EBUSY:
        case ETXTBSY:
            return "файл занят";
        case ENOMEM:
            return "не хватило памяти";
        default:
            return "системная ошибка " + std::to_string(error) + " (" + std::strerror(error) + ")";
    }
}

}  // namespace

void WriteWorkbookFile(const Workbook& book, const std::filesystem::path& target,
                       const FileCalls& calls) {
    std::string reason;
    try {
        if (book.SheetCount() == 0) throw ReplaceRefused("в книге нет ни одного листа");
        if (target.filename().empty()) throw ReplaceRefused("не указано имя файла");
        ReplacingFile file(target, calls);
        FileOutput out(file.Descriptor(), calls.write);
        ZipWriter zip(out, kDeflateLevel);
        WriteOfficeOpenXml(book, zip);
        file.Commit();
        return;
    } catch (const std::system_error& failure) {
        reason = failure.code().category() == std::generic_category()
                     ? ReasonOf(failure.code().value())
                     : failure.what();
    } catch (const ReplaceRefused& failure) {
        reason = failure.what();
    } catch (const UnsavableContent& failure) {
        reason = failure.what();
    } catch (const std::length_error&) {
        reason = "книга слишком велика для файла";
    } catch (const std::bad_alloc&) {
        reason = ReasonOf(ENOMEM);
    }
    throw WorkbookFileError(WorkbookFileError::Step::Save, target, reason);
}

}  // namespace spreadsheet
