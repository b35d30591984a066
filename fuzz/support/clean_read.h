// What every workbook reader owes any bytes: a workbook, or the documented error with a short,
// readable reason. Anything else (another exception, a crash, a hang, a sanitizer report) ends
// the fuzzer with the input saved.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/spreadsheet/formats/container/read_only_file.h"
#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "platform/spreadsheet/formats/errors/read_error.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

namespace fuzz {

inline void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The reader process's reply for the file says what reading it in process says: the first
// sheet's cells (or its corner, when it is beyond what a reply carries), or the same refusal.
// `sheet` is null and `refusal` the reason when the read in process refused.
inline void ExpectReplyAsRead(const std::filesystem::path& file, const spreadsheet::Sheet* sheet,
                              const std::string& refusal) {
    spreadsheet::SheetMessage message;
    std::string replyRefusal;
    try {
        message = spreadsheet::DecodeSheetMessage(
            spreadsheet::ReadFirstSheetMessage(spreadsheet::OpenWorkbookFile(file)));
    } catch (const spreadsheet::SheetTextLimitError&) {
        return;  // a reply's own limit, which a read in process does not have
    } catch (const spreadsheet::SheetMessageError& error) {
        std::fprintf(stderr, "a reply the program refuses: %s\n", error.what());
        std::abort();
    } catch (const spreadsheet::WorkbookReadError& error) {
        replyRefusal = error.what();
    }
    if (sheet == nullptr) {
        if (replyRefusal != refusal) Fail("the reply refuses otherwise than the read");
        return;
    }
    if (!replyRefusal.empty()) Fail("the reply refuses a file the read takes");
    const auto corner = sheet->LastCell();
    if (message.kind == spreadsheet::SheetMessage::Kind::Oversized) {
        if (!(message.lastCell == corner)) Fail("the reply's corner is not the sheet's");
        return;
    }
    if (message.kind != spreadsheet::SheetMessage::Kind::Sheet) Fail("the reply is no sheet");
    const auto& sent = *message.book->SheetAt(0);
    if (!(sent.LastCell() == corner)) Fail("the reply's corner is not the sheet's");
    if (spreadsheet::IsUtf8(sheet->Name()) &&
        sheet->Name().size() <= spreadsheet::kMaxMessageNameBytes && sent.Name() != sheet->Name()) {
        Fail("the reply's sheet name is not the one read");
    }
    for (int row = 1; row <= std::min(corner.row, 256); ++row) {
        for (int column = 1; column <= std::min(corner.column, 256); ++column) {
            const auto a = sheet->Get(row, column);
            const auto b = sent.Get(row, column);
            const bool same =
                a.kind == b.kind &&
                (a.kind != spreadsheet::CellKind::Number ||
                 std::memcmp(&a.number, &b.number, sizeof a.number) == 0 ||
                 (a.number != a.number && b.number != b.number)) &&
                (a.kind != spreadsheet::CellKind::Boolean || a.boolean == b.boolean) &&
                (a.kind != spreadsheet::CellKind::Text || a.text == b.text ||
                 !spreadsheet::IsUtf8(a.text));
            if (!same) Fail("a cell of the reply is not the one read");
        }
    }
}

// Loads the file and looks at the first sheet's corner as the program would; refusals must be
// WorkbookFileError with a reason that fits a message box. The reader's reply must say the same.
inline void ReadExpectingWorkbookOrCleanError(const std::filesystem::path& file) {
    try {
        const auto book = spreadsheet::ReadWorkbookFile(file);
        if (!book) {
            std::fputs("a null workbook without an error\n", stderr);
            std::abort();
        }
        if (book->SheetCount() > 0) {
            const auto& sheet = *book->SheetAt(0);
            const auto corner = sheet.LastCell();
            for (int row = 1; row <= std::min(corner.row, 64); ++row) {
                for (int column = 1; column <= std::min(corner.column, 64); ++column) {
                    (void)sheet.Get(row, column);
                }
            }
            ExpectReplyAsRead(file, &sheet, {});
        }
    } catch (const spreadsheet::WorkbookFileError& error) {
        ExpectReplyAsRead(file, nullptr, error.Reason());
        const std::string_view message = error.what();
        const std::string path = file.string();
        // The file's name, and at most a few lines of why.
        if (message.empty() || message.size() > path.size() + 600 ||
            !spreadsheet::IsUtf8(message)) {
            std::fprintf(stderr, "refusal unfit for a message box (%zu bytes): %.300s\n",
                         message.size(), error.what());
            std::abort();
        }
    }
}

}  // namespace fuzz
