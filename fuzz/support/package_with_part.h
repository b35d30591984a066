// A workbook package of known parts, one of which the fuzzer supplies: the input's first byte
// picks which, the rest is its content. The package is stored uncompressed, so every mutation
// reaches that part's parser instead of the zip reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_builder.h"
#include "support/clean_read.h"
#include "support/temporary_input.h"

namespace fuzz {

struct PackagePart {
    std::string_view name;
    std::string_view content;
};

// libFuzzer's result: -1 keeps an input without a part choice out of the corpus.
inline int ReadPackageWithPart(std::span<const PackagePart> parts, const std::uint8_t* data,
                               std::size_t size, TemporaryInput& file) {
    if (size == 0) return -1;
    const std::size_t replaced = data[0] % parts.size();
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<spreadsheet_test::ZipPart> stored;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        stored.emplace_back(std::string(parts[i].name),
                            std::string(i == replaced ? content : parts[i].content), false);
    }
    const std::string bytes = spreadsheet_test::BuildZip(stored);
    ReadExpectingWorkbookOrCleanError(
        file.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return 0;
}

}  // namespace fuzz
