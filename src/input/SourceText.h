// SourceText: the original text of an input file, to find where an item stands in it, by
// line and column as an editor counts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class InputFile;

class SourceText {
public:
    // None for a file the readers refuse to open, up to its first NUL byte for one that holds
    // one; a held text as it is held.
    explicit SourceText(const InputFile& input);
    explicit SourceText(const std::string& path);
    std::size_t lineCount() const { return starts_.size(); }
    // Line `index` (from 0) without its newline.
    std::string_view line(std::size_t index) const;
    // (line, column) of the first place at or after `line` where `item` is written (blanks
    // and tabs of the file skipped while matching); the line's first character when it is
    // not found or `item` is empty.
    std::pair<std::size_t, std::size_t> locate(std::size_t line, const std::string& item) const;

private:
    // Whether `item` is written at text_[at] as a whole token, blanks and line ends skipped.
    bool matchesAt(std::size_t at, const std::string& item) const;

    std::string text_;                 // the file's text, held once
    std::vector<std::size_t> starts_;  // where each line starts in text_
};
