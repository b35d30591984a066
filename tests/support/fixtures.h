// Where the workbook fixtures made by other spreadsheet programs are: tests/data, or the folder
// ROUTEFINDER_FIXTURES names.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace testing_support {

inline std::filesystem::path FixturesFolder() {
    const char* folder = std::getenv("ROUTEFINDER_FIXTURES");
    if (folder != nullptr && *folder != '\0') return folder;
    return ROUTEFINDER_FIXTURES_DEFAULT;
}

}  // namespace testing_support
