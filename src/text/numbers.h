// Reading numbers from the texts of the description files.
#pragma once

#include <string>
#include <string_view>

// Reads a leading decimal integer as the standard conversion does (leading blanks
// skipped, reading stops at the first character that cannot continue the number).
// False when the text does not begin with a number or the number does not fit an int.
bool leadingInt(const std::string& text, int& value);

// Reads the whole text as an int (an optional sign and digits, nothing else).
bool wholeInt(const std::string& text, int& value);

// Reads the whole text as a finite double: the one rule for numbers in every reader. An
// optional sign, then decimal or scientific notation (2, -1, .5, 3., +2, 1e-3 ...). False
// for an empty text, blanks or trailing characters, hexadecimal (0x10), and a value that
// is not finite (inf, nan) or out of range (1e999, and 1e-400, which would be read as 0).
bool wholeDouble(std::string_view text, double& value);

// Whether the text is a plain decimal: an optional "-", then digits with at most one "."
// among them, at least one digit, at most 300 characters (so always finite).
bool isPlainDecimal(std::string_view text);

// wholeDouble on a part of a longer text. Plain decimals are recognised without converting
// them.
bool isWholeDouble(std::string_view text);

// The same in single precision, widened to double (0.1 becomes 0.100000001490116): a number
// out of the range of a float (1e39, 1e-50) is not read.
bool wholeFloat(std::string_view text, double& value);

// Reads a leading double as the standard conversion does; 0 when none is found.
double leadingDouble(const std::string& text);

// Reads [first, last) whole as a double, by wholeDouble's rule but with inf and nan read.
// False, with `value` left as it was when the number is out of range, for anything else.
bool readDouble(const char* first, const char* last, double& value);

// The same for a text: a plain decimal filling it is read in place by a faster exact
// conversion with the same result (one of at most 15 digits, as intensities are written,
// by one exact division).
bool readDouble(std::string_view text, double& value);

// Appends `value` to `text` as an output stream in its default state writes it (six
// significant digits, as printf's "%g": 0.166667, 1e-05, nan).
void appendNumber(std::string& text, double value);
