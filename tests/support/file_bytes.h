// A whole file as bytes, read or written in one call.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// Empty when the file cannot be opened.
inline std::string FileBytes(const std::filesystem::path& file) {
    std::string bytes;
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            bytes.append(buffer, got);
        }
        std::fclose(in);
    }
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace testing_support
