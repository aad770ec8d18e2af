/*
 * Converts text to numbers under two policies: the leading readers accept a prefix, while the
 * whole readers need the conversion to end exactly at the text's end. Double reading tries
 * from_chars first and falls back to strtod; appendNumber goes the other way. On failure the whole
 * readers and leadingInt leave the caller's value untouched, whereas readDouble may overwrite it.
 */
#include "text/numbers.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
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
    // Both conversions round correctly, so where the fast one reads everything up to
    // `last` they agree; anything else (a sign "+", blanks, hexadecimal, a value out of
    // range, a shorter reading) is left to the standard conversion.
    const std::from_chars_result fast = std::from_chars(first, last, value);
    if (fast.ec == std::errc() && fast.ptr == last) return true;
    char* end = nullptr;
    value = std::strtod(first, &end);
    return end == last;
}

bool readDouble(std::string_view text, double& value) {
    const char* last = text.data() + text.size();
    const std::from_chars_result fast = std::from_chars(text.data(), last, value);
    if (fast.ec == std::errc() && fast.ptr == last) return true;
    // strtod needs a terminating null, which a view into a longer text may lack.
    const std::string copy(text);
    return readDouble(copy.c_str(), copy.c_str() + copy.size(), value);
}

bool wholeDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    double v = 0;
    if (!readDouble(text.c_str(), text.c_str() + text.size(), v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool isWholeDouble(std::string_view text) {
    // Up to 300 digits a plain decimal is finite, so it reads whole.
    std::size_t digits = 0;
    std::size_t points = 0;
    bool plain = text.size() <= 300;
    for (std::size_t i = 0; plain && i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else plain = c == '-' && i == 0;
    }
    // Requiring a digit sends "-" and "." to the full conversion, which rejects them.
    if (plain && digits > 0 && points <= 1) return true;
    double value = 0;
    return wholeDouble(std::string(text), value);
}

bool wholeFloat(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* start = text.c_str();
    char* end = nullptr;
    float v = std::strtof(start, &end);
    if (end != start + text.size() || !std::isfinite(v)) return false;
    value = static_cast<double>(v);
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
