// What the workbook reader process sends back: the first sheet of a workbook in a compact form,
// or why it could not be read. Everything the decoder is given may come from a reader that a
// damaged file has taken over, so it checks every byte and every size before it relies on them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"

namespace spreadsheet {

// The largest sheet that comes back is the largest read, kMaxReadRows × kMaxReadColumns.
// The most text a sheet may bring, all its distinct texts together, each counted in the program
// as it sits in memory (vcl::SharedText's footprint, its bytes and the heap's overhead): with
// each text held once wherever it goes, a load at this limit stays far below 1 GiB (the message,
// the texts, the table's cells). The program's load counts the texts it makes from numbers
// against the same figure.
inline constexpr std::size_t kMaxMessageTextBytes = std::size_t{128} << 20;
// Longer sheet names and failure texts are cut at a character boundary before sending.
inline constexpr std::size_t kMaxMessageNameBytes = 1024;
inline constexpr std::size_t kMaxMessageFailureBytes = 4096;
// No valid message is longer: header, name, a length and the bytes of every text, the cells.
inline constexpr std::size_t kMaxSheetMessageBytes =
    64 + kMaxMessageNameBytes + kMaxMessageTextBytes +
    std::size_t{kMaxReadRows} * kMaxReadColumns * (4 + 9);

// Thrown for any byte sequence that is not a valid message.
class SheetMessageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A sheet with more text than kMaxMessageTextBytes, to encode or in a message; what() is the
// reason as the user reads it after the file's name.
class SheetTextLimitError : public SheetMessageError {
  public:
    SheetTextLimitError();
};

struct SheetMessage {
    enum class Kind { Sheet, Failure, Oversized };
    Kind kind = Kind::Failure;
    // Sheet: a workbook (named "") holding the sheet with its name and cells.
    std::shared_ptr<Workbook> book;
    // Failure: the reader's description of what went wrong.
    std::string failure;
    // Oversized: the corner of the sheet's used range, beyond what a message may carry.
    CellAddress lastCell;
};

// The sheet's used range from A1, numbers as numbers, each distinct text once. A sheet larger
// than a message may carry becomes an Oversized message instead; one with more text throws
// SheetTextLimitError.
std::vector<std::byte> EncodeSheetMessage(const Sheet& sheet);
std::vector<std::byte> EncodeFailureMessage(std::string_view description);

// Told, as decoding goes, how many leading bytes of the message it will not read again, so that
// the holder may give them back while the texts made from them grow.
using DecodedBytes = std::function<void(std::size_t)>;

// The message in the bytes, all of them; throws SheetMessageError for anything else, and
// SheetTextLimitError for texts beyond the limit.
SheetMessage DecodeSheetMessage(std::span<const std::byte> bytes, const DecodedBytes& decoded = {});

// The longest prefix of the text that ends at a character boundary and fits the bytes.
std::string_view CutAtCharacter(std::string_view utf8, std::size_t maxBytes);

}  // namespace spreadsheet
