#include "text/numbers.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

bool leadingInt(const std::string& text, int& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject good text.
    errno = 0;
    long v = std::strtol(start, &end, 10);
    // Where long is wider than int, 3000000000 raises no ERANGE and only the range comparison
    // rejects it.
    if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool wholeInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    // The scan has ruled out blanks and trailing text, so only the range can still fail.
    return leadingInt(text, value);
}

bool readDouble(const char* first, const char* last, double& value) {
    // A "+" may open a number (not a second sign: "+-2" stays unread). The rest is what
    // the standard conversion from characters reads: decimal or scientific notation, no
    // hexadecimal, and a value out of range either way (1e999, 1e-400) not read at all, so
    // a number written non-zero is never read as 0.
    if (last - first > 1 && *first == '+' && first[1] != '-' && first[1] != '+') ++first;
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() && read.ptr == last;
}

namespace {

// "-"? digits ("." digits)? with at most 15 digits in all: its digits read as a whole number
// m, k of them after the point, give the value +-m / 10^k. m < 10^15 < 2^53 and 10^k are
// exact doubles, and the division rounds correctly, as the standard conversion does, so
// the two give the same double. False, with nothing read, for any other text.
bool readShortDecimal(std::string_view text, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !text.empty() && text[0] == '-';
    std::uint64_t digits = 0;
    int count = 0;
    int afterPoint = -1;  // digits after the point; -1 before one
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++count > 15) return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (afterPoint >= 0) ++afterPoint;
        } else if (c == '.' && afterPoint < 0 && count > 0) {
            afterPoint = 0;
        } else {
            return false;
        }
    }
    if (count == 0 || afterPoint == 0) return false;  // "-", "3." are left to the standard conversion
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[afterPoint < 0 ? 0 : afterPoint];
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool readDouble(std::string_view text, double& value) {
    if (readShortDecimal(text, value)) return true;
    return readDouble(text.data(), text.data() + text.size(), value);
}

bool wholeDouble(std::string_view text, double& value) {
    if (text.empty()) return false;
    double v = 0;
    if (!readDouble(text, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool isPlainDecimal(std::string_view text) {
    std::size_t digits = 0;
    std::size_t points = 0;
    bool plain = text.size() <= 300;
    for (std::size_t i = 0; plain && i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else plain = c == '-' && i == 0;
    }
    return plain && digits > 0 && points <= 1;
}

bool isWholeDouble(std::string_view text) {
    // Up to 300 digits a plain decimal is finite, so it reads whole.
    if (isPlainDecimal(text)) return true;
    double value = 0;
    return wholeDouble(text, value);
}

bool wholeFloat(std::string_view text, double& value) {
    double read = 0;
    if (!wholeDouble(text, read)) return false;
    const auto single = static_cast<float>(read);
    if (!std::isfinite(single) || (single == 0 && read != 0)) return false;
    value = static_cast<double>(single);
    return true;
}

double leadingDouble(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

void appendNumber(std::string& text, double value) {
    // The longest results, such as -1.23457e-308, take 13 characters, so the buffer cannot run
    // out.
    char digits[32];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    text.append(digits, written.ptr);
}
