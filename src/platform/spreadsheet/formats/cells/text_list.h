// A file's own list of texts, which its cells show by their place in the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/formats/cells/cell_sink.h"

namespace spreadsheet {

// The texts in one block, as the file lists them; a text goes to a sink only when a cell shows
// it, and then once.
class TextList {
  public:
    // The texts listed and, at the end, the one not yet ended, which a reader may append to and
    // rewrite.
    std::string& Bytes() { return pool_; }
    // How long the text not yet ended is so far.
    [[nodiscard]] std::size_t OpenBytes() const {
        return pool_.size() - (ends_.empty() ? 0 : ends_.back());
    }
    // Ends the text at the end of Bytes().
    void End() { ends_.push_back(static_cast<std::uint32_t>(pool_.size())); }
    // A whole text at once.
    void Add(std::string_view text) {
        pool_.append(text);
        End();
    }

    // How many texts are listed, and their bytes together.
    [[nodiscard]] std::size_t Count() const { return ends_.size(); }
    [[nodiscard]] std::size_t TotalBytes() const { return ends_.empty() ? 0 : ends_.back(); }
    // The text at `index`, which must be below Count().
    [[nodiscard]] std::string_view TextAt(std::uint32_t index) const;

    // The sink's index of the text at `index` (below Count()), the text given to the sink the
    // first time. The sink is the same for every call.
    std::uint32_t IndexIn(CellSink& cells, std::uint32_t index);

  private:
    static constexpr std::uint32_t kNotYet = UINT32_MAX;

    std::string pool_;
    std::vector<std::uint32_t> ends_;
    std::vector<std::uint32_t> inSink_;  // by index, kNotYet until the sink has the text
};

}  // namespace spreadsheet
