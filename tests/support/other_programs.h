// Other programs a test checks our files with: the Python that has a module, and what a command
// prints.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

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
