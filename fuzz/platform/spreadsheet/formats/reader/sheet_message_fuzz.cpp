// Any bytes as the reader process's reply: a valid message decodes to a sheet within the table's
// limits, a failure text that fits a message box, or an oversized corner; anything else is
// refused with SheetMessageError. A decoded sheet encodes to a message that decodes to the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/spreadsheet/formats/reader/sheet_message.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using spreadsheet::SheetMessage;
    SheetMessage message;
    try {
        message = spreadsheet::DecodeSheetMessage(
            std::span(reinterpret_cast<const std::byte*>(data), size));
    } catch (const spreadsheet::SheetMessageError& error) {
        Check(*error.what() != '\0', "a refusal without a reason");
        return 0;
    }
    switch (message.kind) {
        case SheetMessage::Kind::Sheet: {
            Check(message.book != nullptr && message.book->SheetCount() == 1,
                  "a sheet message without its one sheet");
            const auto& sheet = *message.book->SheetAt(0);
            const auto corner = sheet.LastCell();
            Check(corner.row <= spreadsheet::kMaxMessageRows &&
                      corner.column <= spreadsheet::kMaxMessageColumns,
                  "a sheet beyond the message's limits");
            Check(sheet.Name().size() <= spreadsheet::kMaxMessageNameBytes &&
                      fuzz::IsUtf8(sheet.Name()),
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
                      fuzz::IsUtf8(message.failure),
                  "a failure text unfit to show");
            break;
        case SheetMessage::Kind::Oversized:
            Check(message.lastCell.row > spreadsheet::kMaxMessageRows ||
                      message.lastCell.column > spreadsheet::kMaxMessageColumns,
                  "an oversized message for a sheet that fits");
            break;
    }
    return 0;
}
