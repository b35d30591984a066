// A stand-in for the workbook reader program that fails the way a file library can: the file's
// first word says how. Any other file is read as the real reader reads it, in the same sandbox.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_reader_main.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

namespace {

using spreadsheet::Workbook;

void WriteOut(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, size);
        if (written <= 0) std::_Exit(1);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Takes memory in large pieces, each touched, until none is left.
void AllocateWithoutEnd() {
    constexpr std::size_t kPiece = std::size_t{64} << 20;
    std::vector<std::unique_ptr<char[]>> held;
    for (;;) {
        held.push_back(std::make_unique<char[]>(kPiece));
        std::memset(held.back().get(), 1, kPiece);
    }
}

std::vector<std::byte> SmallSheetMessage() {
    Workbook book("");
    spreadsheet::Sheet& sheet = book.AddSheet("Лист1");
    sheet.SetText(1, 1, "a");
    sheet.SetNumber(2, 2, 5);
    return spreadsheet::EncodeSheetMessage(sheet);
}

void WriteU32(std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    WriteOut(bytes, sizeof bytes);
}

// A valid message of one row showing kLongReplyTexts different texts of 1 MiB, written as it is
// made: the reader holds 1 MiB of it, the program the whole.
constexpr std::uint32_t kLongReplyTexts = 120;
void WriteLongReply() {
    WriteOut("RFSM\x02\x00\x01\x00", 8);  // version 2, a sheet
    WriteU32(0);                          // no name
    std::string text(std::size_t{1} << 20, 'x');
    for (std::uint32_t i = 0; i < kLongReplyTexts; ++i) {
        text.replace(0, 3, std::to_string(100 + i));
        WriteOut("\x10", 1);  // a text
        WriteU32(static_cast<std::uint32_t>(text.size()));
        WriteOut(text.data(), text.size());
    }
    WriteOut("\x11", 1);  // the first row's first cell
    WriteU32(1);
    WriteU32(1);
    for (std::uint32_t i = 0; i < kLongReplyTexts; ++i) {
        WriteOut("\x07", 1);  // a cell showing text i
        WriteU32(i);
    }
    WriteOut("\x12", 1);  // the trailer: the corner, the texts and the cells
    WriteU32(1);
    WriteU32(kLongReplyTexts);
    WriteU32(kLongReplyTexts);
    WriteU32(kLongReplyTexts);
}

// What the file asks for, read before the sandbox closes.
std::string mode;

// What needs calls the sandbox forbids (signal dispositions, processes, threads, waiting) is done
// here, before it closes, as a library's own start-up would.
void Prepare(const spreadsheet::ReadOnlyFile& file) {
    std::string head(64, '\0');
    head.resize(file.ReadAt(0, head.data(), head.size()));
    mode = head.substr(0, head.find_first_of(" \n"));
    if (mode == "spin-past-warning") signal(SIGXCPU, SIG_IGN);  // past it, SIGKILL ends it
    if (mode == "killed" || mode == "terminated") {
        // Ended by another process, as by a user's kill or the system's out-of-memory killer.
        const pid_t self = getpid();
        if (fork() == 0) {
            kill(self, mode == "killed" ? SIGKILL : SIGTERM);
            std::_Exit(0);
        }
        for (;;) pause();
    }
    if (mode == "sleep") {
        for (;;) pause();
    }
    // As the reader ends where it cannot close its sandbox, saying why.
    if (mode == "no-sandbox") {
        std::fputs("routefinder-reader: Landlock: ограничение не принято (ошибка 1)\n", stderr);
        std::_Exit(spreadsheet::kReaderExitNoSandbox);
    }
    if (mode == "no-sandbox-unreadable") {
        std::fputs("routefinder-reader: \xff\xfe not a text\n", stderr);
        std::_Exit(spreadsheet::kReaderExitNoSandbox);
    }
    // As a user's kill -STOP leaves it: never continued.
    if (mode == "stop") raise(SIGSTOP);
    if (mode == "allocate-in-thread") {
        // As a library's own worker thread would: nothing of ours catches what it throws.
        std::thread(AllocateWithoutEnd).join();
    }
}

std::shared_ptr<Workbook> Misbehave(const std::shared_ptr<const spreadsheet::ReadOnlyFile>& file) {
    if (mode == "segfault") {
        int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    if (mode == "abort") std::abort();
    if (mode == "spin" || mode == "spin-past-warning") {
        volatile unsigned long turns = 0;
        for (;;) turns = turns + 1;
    }
    // What code taken over by a file would try first: the sandbox ends it.
    if (mode == "open-a-file") {
        const int fd = open("/", O_RDONLY | O_DIRECTORY);
        WriteOut(&fd, sizeof fd);
        std::_Exit(0);
    }
    if (mode == "allocate") AllocateWithoutEnd();
    if (mode == "throw") throw std::runtime_error("library failure");
    if (mode == "exit") std::_Exit(7);
    if (mode == "silent") std::_Exit(0);
    if (mode == "garbage") {
        const std::string garbage =
            "\x7f"
            "ELF this is not a sheet message at all";
        WriteOut(garbage.data(), garbage.size());
        std::_Exit(0);
    }
    if (mode == "truncated") {
        const std::vector<std::byte> message = SmallSheetMessage();
        WriteOut(message.data(), message.size() - 3);
        std::_Exit(0);
    }
    if (mode == "trailing") {
        std::vector<std::byte> message = SmallSheetMessage();
        message.push_back(std::byte{0});
        WriteOut(message.data(), message.size());
        std::_Exit(0);
    }
    if (mode == "long-reply") {
        WriteLongReply();
        std::_Exit(0);
    }
    if (mode == "flood") {
        const std::vector<char> zeros(std::size_t{1} << 20);
        for (;;) WriteOut(zeros.data(), zeros.size());
    }
    return spreadsheet::ReadWorkbookFile(file, "");
}

}  // namespace

int main(int argc, char** argv) {
    return spreadsheet::RunWorkbookReader(argc, argv, Misbehave, Prepare);
}
