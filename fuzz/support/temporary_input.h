// The fuzzer's bytes as a file on disk, for readers that take a path: one file per process,
// rewritten for every input and removed at exit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz {

class TemporaryInput {
  public:
    // extension: with its dot, so that a reader that looks at the name sees the usual one.
    explicit TemporaryInput(const std::string& extension) {
        const char* tmp = std::getenv("TMPDIR");
        folder_ = std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                  ("routefinder-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        file_ = folder_ / ("input" + extension);
    }
    ~TemporaryInput() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryInput(const TemporaryInput&) = delete;
    TemporaryInput& operator=(const TemporaryInput&) = delete;

    const std::filesystem::path& Write(const std::uint8_t* data, std::size_t size) {
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out) std::abort();  // a full disk would make every input look harmless
        return file_;
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

}  // namespace fuzz
