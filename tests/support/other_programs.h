// Other programs a test checks our files with: the Python that has a module, Gnumeric's
// converter, and what a command prints.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace testing_support {

// The Debian interpreter, where python3-* packages install, before whatever else is on the path;
// empty when neither can import `module` (an empty module asks only for the interpreter).
inline std::string PythonWith(const std::string& module = "") {
    for (const std::string python : {"/usr/bin/python3", "python3"}) {
        const std::string probe =
            python + " -c '" + (module.empty() ? "" : "import " + module) + "' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return "";
}

// The CSV Gnumeric's converter makes of the first sheet of `workbook`, values unformatted
// (numbers in their shortest exact form, booleans as TRUE and FALSE); what it says on its error
// output goes to `messages`. `converter` is false where ssconvert is not installed.
struct GnumericCsv {
    bool converter = false;
    std::string csv;
    std::string messages;
};
inline GnumericCsv GnumericCsvOf(const std::filesystem::path& workbook) {
    GnumericCsv result;
    if (std::system("ssconvert --version >/dev/null 2>&1") != 0) return result;
    result.converter = true;
    const std::filesystem::path csv = workbook.string() + ".csv";
    const std::filesystem::path messages = workbook.string() + ".messages";
    // Its own settings folder, so that nothing of the user's or an earlier run changes the output.
    const std::string command =
        "HOME='" + workbook.parent_path().string() +
        "' ssconvert --export-type=Gnumeric_stf:stf_assistant -O 'separator=, format=raw' '" +
        workbook.string() + "' '" + csv.string() + "' >/dev/null 2>'" + messages.string() + "'";
    if (std::system(command.c_str()) != 0) result.messages = "ssconvert failed\n";
    result.csv = FileBytes(csv);
    result.messages += FileBytes(messages);
    return result;
}

// What `command`, run by the shell, printed on its standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            output.append(buffer.data(), got);
        }
        pclose(pipe);
    }
    return output;
}

}  // namespace testing_support
