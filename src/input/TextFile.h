// TextFile: what every reader of a named input file shares. A named path is read only when
// it is a regular file (after symbolic links) that memory can hold; nothing else is opened,
// so a FIFO cannot block a run and a device cannot feed one without end. A NUL byte in a
// text input is an error at its line, found as the text is read, a chunk at a time.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Why the file at `path` is not read as text: "" for a regular file (after symbolic links)
// that memory can hold, its size in `size`; else the reason ("cannot be opened", "is a FIFO,
// not a regular file", ...). Nothing is opened.
std::string unreadableReason(const std::string& path, std::size_t& size);

// Appends `in` to `text` a chunk at a time, up to the line that holds the first NUL byte
// (that line is not appended). Returns that line (from 1), or 0 when the stream holds no NUL.
// Room for `expected` bytes is reserved once the first chunk holds none (a file of NULs, as
// a sparse one, takes no more memory than one chunk).
std::size_t appendUntilNul(std::istream& in, std::string& text, std::size_t expected = 0);
