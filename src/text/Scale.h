// Scale: how a file writes its judgements. On the intensity scale a judgement is the
// potential difference itself, the logarithm of a ratio to the file's base; on the ratio
// scale it is the ratio as pairwise-comparison tools write it (3 for three times as
// preferred, 1/3 or 0.333 for the reciprocal, 1 for equal). A ratio is stored as its
// logarithm to the base when it is read, so that every analysis works on intensities; the
// readers and the reports convert with the functions below.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class Scale { intensity, ratio };

// The scale a word names ("intensity", "ratio"); nothing for any other word.
std::optional<Scale> scaleNamed(std::string_view word);
const char* scaleName(Scale scale);
// The words scaleNamed knows, "intensity|ratio", for messages.
const char* scaleNames();

// Reads a ratio as written: a number (wholeDouble's rule) or a fraction "a/b" of two such
// numbers. False for any other text; true for a value that is not positive or not finite
// too (1/0, -3), which isRatio refuses.
bool readRatio(std::string_view text, double& value);
// A ratio korvan takes: positive and finite.
bool isRatio(double value);

// log_base(ratio), the stored intensity.
double intensityOfRatio(double ratio, double base);
// base^intensity, the ratio a stored intensity stands for.
double ratioOfIntensity(double intensity, double base);

// A judgement's stored intensity as the file's scale writes it, with six significant
// digits: the intensity itself, or the ratio, a ratio below 1 as the reciprocal "1/x"
// (1/3 rather than 0.333333).
std::string judgementOnScale(double intensity, Scale scale, double base);
