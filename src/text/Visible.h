// Text from the input made safe to show on a terminal: a name (from a file, a table cell or
// the command line) can neither move the cursor, set the window title nor clear the screen.
// The text and table formats and the messages on standard error show input text through
// these; JSON, CSV and HTML have escapes of their own.
//
// Every control character (Unicode's category Cc) is written as an escape a reader can see:
//   U+0000..U+001F and U+007F (DEL)   \xHH, as \x1b for ESC and \x0a for a line feed;
//   U+0080..U+009F (valid UTF-8)      \u0080 .. \u009f.
// Everything else is kept byte for byte: valid UTF-8, a backslash, and bytes that are not
// valid UTF-8 (a UTF-8 terminal shows them as replacement characters). So a name without a
// control character prints as it always has, and an escape is ASCII of known width.
#pragma once

#include <string>
#include <string_view>

// The text with its control characters escaped.
std::string visible(std::string_view text);

// The same for a message of several lines that quotes the input: its line feeds are kept.
std::string visibleLines(std::string_view text);
