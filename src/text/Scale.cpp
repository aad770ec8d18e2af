/*
 * Converts judgements between their written form and the stored intensity, the two directions
 * being logarithm and power to the same base. readRatio() only parses, so its value needs
 * isRatio() before intensityOfRatio() takes the logarithm.
 */
#include "text/Scale.h"

#include <cmath>

#include "text/numbers.h"

std::optional<Scale> scaleNamed(std::string_view word) {
    if (word == "intensity") return Scale::intensity;
    if (word == "ratio") return Scale::ratio;
    return std::nullopt;
}

const char* scaleName(Scale scale) { return scale == Scale::ratio ? "ratio" : "intensity"; }

const char* scaleNames() { return "intensity|ratio"; }

bool readRatio(std::string_view text, double& value) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return wholeDouble(text, value);
    double numerator = 0;
    double denominator = 0;
    // Both halves must parse before value is written, so a bad fraction leaves it untouched.
    if (!wholeDouble(text.substr(0, slash), numerator) || !wholeDouble(text.substr(slash + 1), denominator)) return false;
    value = numerator / denominator;
    return true;
}

// NaN fails the first comparison.
bool isRatio(double value) { return value > 0 && std::isfinite(value); }

// With base 3, a ratio of 9 gives 2 and 1/3 gives -1.
double intensityOfRatio(double ratio, double base) { return std::log(ratio) / std::log(base); }

double ratioOfIntensity(double intensity, double base) { return std::pow(base, intensity); }

std::string judgementOnScale(double intensity, Scale scale, double base) {
    std::string text;
    if (scale == Scale::intensity) {
        appendNumber(text, intensity);
        return text;
    }
    const double ratio = ratioOfIntensity(intensity, base);
    if (ratio < 1) {
        appendNumber(text, 1 / ratio);
        // A ratio of 0.9999999 has a reciprocal that prints as "1"; text is then cleared, because
        // appendNumber adds to what it holds.
        if (text != "1") return "1/" + text;  // not a ratio that rounds to 1
        text.clear();
    }
    appendNumber(text, ratio);
    return text;
}
