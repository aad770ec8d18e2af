// SourceText: the original text of an input file, to find where an item stands in it, by
// line and column as an editor counts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // The place of `item` in the statement that `line` starts or holds, for problems reported
    // in the order of the file: the search goes on from where the previous one from `line`
    // matched (a repeated item is its next writing), wrapping round the statement; as
    // locate() when the statement does not hold `item`. Work: the text between two problems.
    std::pair<std::size_t, std::size_t> locateNext(std::size_t line, const std::string& item) const;

private:
    // Where the previous locateNext() from a line matched, and the end of that line's statement.
    struct Cursor {
        std::size_t end = 0;    // one past the statement's ';' (or the text's end)
        std::size_t at = 0;     // where the previous match starts
        bool started = false;   // whether there was one
        std::unordered_map<std::string, std::size_t> last;  // each item's previous match
    };
    // Whether `item` is written at text_[at] as a whole token, blanks and line ends skipped.
    bool matchesAt(std::size_t at, const std::string& item) const;
    // The first place in [from, to) where `item` starts, other than `skip`; npos if none.
    std::size_t find(std::size_t from, std::size_t to, const std::string& item, std::size_t skip) const;
    // Where the item around `at` starts: back over one list entry, or to the '(' of an arc.
    std::size_t itemStart(std::size_t at, std::size_t floor) const;
    std::size_t statementEnd(std::size_t from) const;
    std::pair<std::size_t, std::size_t> placeOf(std::size_t at) const;

    std::string text_;                 // the file's text, held once
    std::vector<std::size_t> starts_;  // where each line starts in text_
    // One cursor per line searched from: a cache of the search that changes no text.
    mutable std::unordered_map<std::size_t, Cursor> cursors_;
};
