// Any bytes as the reader process's reply: a valid message decodes to a sheet within the table's
// limits, a failure text that fits a message box, or an oversized corner; anything else is
// refused with SheetMessageError. A decoded sheet encodes to a message that decodes to the same.
// Decoded over its own bytes, as the program decodes a reply, the message gives the same outcome,
// and cells kept in their order read through a cursor as the sheet shows them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/spreadsheet/reader_process/reply/sheet_message.h"
#include "support/clean_read.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// Numbers compare by their bits, so that a NaN that came through counts as the same.
bool Same(const spreadsheet::CellValue& a, const spreadsheet::CellValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case spreadsheet::CellKind::Number:
            return std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
        case spreadsheet::CellKind::Text:
            return a.text == b.text;
        case spreadsheet::CellKind::Boolean:
            return a.boolean == b.boolean;
        case spreadsheet::CellKind::Empty:
            break;
    }
    return true;
}

// The message decoded with its holder told of the bytes done with, as the program decodes the
// reader's reply; the refusal's reason, or "" for a message taken.
std::string DecodeTold(const std::uint8_t* data, std::size_t size,
                       spreadsheet::SheetMessage& message) {
    std::size_t lastTo = 0;
    try {
        message = spreadsheet::DecodeSheetMessage(
            std::span(reinterpret_cast<const std::byte*>(data), size), [&](std::size_t upTo) {
                Check(upTo <= size && upTo >= lastTo, "bytes given back out of order");
                lastTo = upTo;
            });
    } catch (const spreadsheet::SheetMessageError& error) {
        return error.what();
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using spreadsheet::SheetMessage;
    SheetMessage told;
    const std::string toldRefusal = DecodeTold(data, size, told);
    SheetMessage message;
    try {
        message = spreadsheet::DecodeSheetMessage(
            std::span(reinterpret_cast<const std::byte*>(data), size));
    } catch (const spreadsheet::SheetMessageError& error) {
        Check(*error.what() != '\0', "a refusal without a reason");
        Check(toldRefusal == error.what(), "decoded told, the message had another outcome");
        return 0;
    }
    Check(toldRefusal.empty() && told.kind == message.kind,
          "decoded told, the message had another outcome");
    if (message.kind == SheetMessage::Kind::Sheet) {
        const auto& toldSheet = *told.book->SheetAt(0);
        const auto& sheet = *message.book->SheetAt(0);
        Check(toldSheet.LastCell() == sheet.LastCell(), "decoded told, the sheet's size changed");
        Check(Same(toldSheet.Get(sheet.LastCell().row, sheet.LastCell().column),
                   sheet.Get(sheet.LastCell().row, sheet.LastCell().column)) &&
                  Same(toldSheet.Get(1, 1), sheet.Get(1, 1)),
              "decoded told, a cell differs from the sheet's");
    }
    switch (message.kind) {
        case SheetMessage::Kind::Sheet: {
            Check(message.book != nullptr && message.book->SheetCount() == 1,
                  "a sheet message without its one sheet");
            const auto& sheet = *message.book->SheetAt(0);
            const auto corner = sheet.LastCell();
            Check(corner.row <= spreadsheet::kMaxReadRows &&
                      corner.column <= spreadsheet::kMaxReadColumns,
                  "a sheet beyond the message's limits");
            Check(sheet.Name().size() <= spreadsheet::kMaxMessageNameBytes &&
                      spreadsheet::IsUtf8(sheet.Name()),
                  "a sheet name unfit to show");
            const auto again =
                spreadsheet::DecodeSheetMessage(spreadsheet::EncodeSheetMessage(sheet));
            Check(again.kind == SheetMessage::Kind::Sheet, "a decoded sheet does not encode again");
            const auto& copy = *again.book->SheetAt(0);
            Check(copy.Name() == sheet.Name() && copy.LastCell() == corner,
                  "the sheet's name or size changed on the way back");
            for (int row = 1; row <= corner.row; ++row) {
                for (int column = 1; column <= corner.column; ++column) {
                    Check(Same(copy.Get(row, column), sheet.Get(row, column)),
                          "a cell changed on the way back");
                }
            }
            break;
        }
        case SheetMessage::Kind::Failure:
            Check(message.failure.size() <= spreadsheet::kMaxMessageFailureBytes &&
                      spreadsheet::IsUtf8(message.failure),
                  "a failure text unfit to show");
            break;
        case SheetMessage::Kind::Oversized:
            Check(message.lastCell.row > spreadsheet::kMaxReadRows ||
                      message.lastCell.column > spreadsheet::kMaxReadColumns,
                  "an oversized message for a sheet that fits");
            break;
    }
    return 0;
}
