// The display width of UTF-8 text in a terminal: what aligned tables count instead of bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Columns the text takes: 2 for a wide (East Asian, emoji) character, 0 for a combining mark,
// 1 for any other character; a byte that is not valid UTF-8 counts 1.
std::size_t displayWidth(std::string_view text);

// The text padded with blanks to `width` columns, on the right (left-aligned) or on the left.
std::string padded(const std::string& text, std::size_t width, bool alignLeft);

// A column is as wide as its widest cell up to kPaddedColumns; a longer cell stands unpadded,
// so that one long name does not pad every row of its table.
constexpr std::size_t kPaddedColumns = 60;

// `width` widened to take `cell`, up to kPaddedColumns.
std::size_t widenedFor(std::size_t width, std::string_view cell);
