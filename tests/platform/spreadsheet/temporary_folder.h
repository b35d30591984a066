// A fresh folder for a test's files, removed with everything in it afterwards.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace spreadsheet_test {

// Owns one folder on disk for the lifetime of the object. If the folder can't be made, Path() is
// empty.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sheet-test-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in the string's own buffer, so the pattern holds the real
        // name only after the call succeeds.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

    // The names of the files in the folder, sorted.
    [[nodiscard]] std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // Not recursive: a subfolder is listed by its own name, its contents are not.
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no set order, so tests can compare the list only once it is
        // sorted.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string FileBytes(const std::filesystem::path& file) {
    std::string bytes;
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        // A file of 5000 bytes comes in as 4096, then 904, and the next read of 0 ends the loop.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            bytes.append(buffer, got);
        }
        std::fclose(in);
    }
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the function returns.
    std::ofstream(file, std::ios::binary) << bytes;
}

// The folder of the workbook fixtures made by other spreadsheet programs.
inline std::filesystem::path FixturesFolder() {
    const char* folder = std::getenv("ROUTEFINDER_FIXTURES");
    if (folder != nullptr && *folder != '\0') return folder;
    return ROUTEFINDER_FIXTURES_DEFAULT;
}

}  // namespace spreadsheet_test
