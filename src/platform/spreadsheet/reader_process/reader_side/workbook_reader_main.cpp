#include "platform/spreadsheet/reader_process/reader_side/workbook_reader_main.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/encoding/charset_converters.h"
#include "platform/spreadsheet/formats/errors/read_error.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/reader_process/reader_side/reader_sandbox.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

namespace spreadsheet {
namespace {

// A library thread that runs out of memory ends here rather than in the handlers below.
[[noreturn]] void OnTerminate() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            _exit(kReaderExitOutOfMemory);
        } catch (...) {
        }
    }
    std::abort();
}

bool WriteAll(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

int ReadAndReply(const std::shared_ptr<const ReadOnlyFile>& file,
                 const SheetMessageReadFunction& read) {
    std::vector<std::byte> message;
    try {
        message = read(file);
    } catch (const std::bad_alloc&) {
        return kReaderExitOutOfMemory;
    } catch (const WorkbookFileError& failure) {
        // The program names the file it asked for.
        message = EncodeFailureMessage(failure.Reason());
    } catch (const std::exception& failure) {
        message = EncodeFailureMessage(failure.what());
    }
    return WriteAll(STDOUT_FILENO, message) ? 0 : kReaderExitWriteFailed;
}

}  // namespace

void PrepareReaderForSandbox() {
    // The first exception thrown sets up the unwinder's lookup once for the process.
    try {
        throw WorkbookReadError("");
    } catch (const WorkbookReadError&) {
    }
    PrepareInflating();
    // iconv_open loads its modules from files: every converter is opened now.
    PreloadCharsetConverters();
}

int RunWorkbookReader(int argc, char** argv, const WorkbookReadFunction& read,
                      const ReaderPreparation& prepare) {
    return RunWorkbookReader(
        argc, argv,
        SheetMessageReadFunction([&read](const std::shared_ptr<const ReadOnlyFile>& file) {
            const std::shared_ptr<Workbook> book = read(file);
            return book && book->SheetCount() > 0
                       ? EncodeSheetMessage(*book->SheetAt(0))
                       : EncodeFailureMessage("в книге нет ни одного листа");
        }),
        prepare);
}

int RunWorkbookReader(int argc, char** argv, const SheetMessageReadFunction& read,
                      const ReaderPreparation& prepare) {
    (void)argv;
    if (argc != 1) {
        std::fputs("usage: prlimit --cpu=10 routefinder-reader 3< WORKBOOK < /dev/null\n", stderr);
        return kReaderExitUsage;
    }
    std::set_terminate(OnTerminate);
    // Ends with the program that started it rather than read on for nobody.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program sets this process's limits and then closes our input: nothing is read before.
    for (char ignored[64];;) {
        const ssize_t got = ::read(STDIN_FILENO, ignored, sizeof ignored);
        if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    // Input also closes when the program ends before it set them: never read without limits.
    rlimit processor{};
    if (getrlimit(RLIMIT_CPU, &processor) != 0 || processor.rlim_cur == RLIM_INFINITY) {
        std::fputs("routefinder-reader: started without a processor-time limit\n", stderr);
        return kReaderExitUsage;
    }
    std::shared_ptr<const ReadOnlyFile> file;
    try {
        file = std::make_shared<const ReadOnlyFile>(kReaderWorkbookDescriptor);
    } catch (const WorkbookReadError&) {
        std::fputs("routefinder-reader: no workbook open for reading at descriptor 3\n", stderr);
        return kReaderExitUsage;
    }
    // Only the workbook, the reply and the standard error (where the program reads why the
    // sandbox could not close) stay open.
    close(STDIN_FILENO);
    closefrom(kReaderWorkbookDescriptor + 1);
    PrepareReaderForSandbox();
    if (prepare) prepare(*file);
    if (const std::string failed = CloseReaderSandbox({kReaderWorkbookDescriptor, STDOUT_FILENO});
        !failed.empty()) {
        std::fputs(("routefinder-reader: " + failed + "\n").c_str(), stderr);
        return kReaderExitNoSandbox;
    }
    // The filter lets only the reply be written; without standard error the reply is also the
    // only descriptor left that could be. A sanitizer build's reports still go there.
    if (!ReaderSandboxWidenedForSanitizer()) close(STDERR_FILENO);

    const int status = ReadAndReply(file, read);
    // The sanitizer build's leak check at exit needs what the sandbox forbids.
    if (ReaderSandboxWidenedForSanitizer()) std::_Exit(status);
    return status;
}

}  // namespace spreadsheet
