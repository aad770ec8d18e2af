#include "text/numbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

bool leadingInt(const std::string& text, int& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(start, &end, 10);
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
    return leadingInt(text, value);
}

bool wholeDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* start = text.c_str();
    char* end = nullptr;
    double v = std::strtod(start, &end);
    if (end != start + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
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
