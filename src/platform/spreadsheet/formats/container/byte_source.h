// Bytes that arrive piece by piece, such as a compressed file part as it is inflated.
#pragma once

#include <cstddef>

namespace spreadsheet {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `capacity` further bytes into `into`; 0 only at the end. Throws WorkbookReadError.
    virtual std::size_t Read(char* into, std::size_t capacity) = 0;
};

}  // namespace spreadsheet
