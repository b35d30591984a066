// Other programs a test checks our files with: the Python that has a module, Gnumeric's
// converter, and what a command prints.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
// (numbers in a shortest exact form, booleans as TRUE and FALSE); what it says on its error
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

// The fields of CSV text, row by row: quotes taken off, a doubled quote one quote. Gnumeric's
// releases write the same number in different forms (1e-07 or 1E-07, 1e+20 or
// 100000000000000000000), so numbers are compared by value (SameCsvField).
inline std::vector<std::vector<std::string>> CsvFields(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            if (c == '\n') {
                rows.push_back(std::move(row));
                row.clear();
            }
        } else {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The same text, or two forms of the same number.
inline bool SameCsvField(const std::string& got, const std::string& want) {
    if (got == want) return true;
    const auto number = [](const std::string& text, double& value) {
        if (text.empty()) return false;
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        return end == text.c_str() + text.size();
    };
    double a = 0;
    double b = 0;
    return number(got, a) && number(want, b) && a == b;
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
