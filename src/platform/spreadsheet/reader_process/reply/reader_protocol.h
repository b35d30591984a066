// What the program and the reader program agree on besides the reply itself: where the reader
// finds its workbook, and how it ends when it sends no reply.
#pragma once

namespace spreadsheet {

// Where the reader finds its workbook.
inline constexpr int kReaderWorkbookDescriptor = 3;

// How the reader program ends when it sends no message.
inline constexpr int kReaderExitUsage = 2;
inline constexpr int kReaderExitOutOfMemory = 3;
inline constexpr int kReaderExitWriteFailed = 4;
inline constexpr int kReaderExitNoSandbox = 5;

}  // namespace spreadsheet
