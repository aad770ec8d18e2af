#include "input/ArcText.h"

#include <algorithm>
#include <cstdlib>

#include "text/numbers.h"
#include "text/strings.h"

namespace {

// The text with every `drop` character taken out, copied a stretch at a time (an arc's end
// holds one, first or last).
std::string without(std::string_view text, char drop) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t at = std::min(text.find(drop, from), text.size());
        out.append(text.substr(from, at - from));
        from = at + 1;
    }
    return out;
}

// Where an arc's pieces stand: its first ":", the "," ending its first end, the end of its
// second end (the next "," or the ":"); each the text's size or the ":" when missing.
struct ArcCuts {
    std::size_t colon;
    std::size_t comma;
    std::size_t secondEnd;
};

// In one pass up to the ":": an arc text is a few bytes long, shorter than what pays for
// a call of memchr per search.
ArcCuts arcCuts(std::string_view text) {
    const std::size_t size = text.size();
    ArcCuts cuts{size, size, size};
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == ':') {
            cuts.colon = i;
            break;
        }
        if (text[i] != ',') continue;
        if (cuts.comma == size) {
            cuts.comma = i;
        } else if (cuts.secondEnd == size) {
            cuts.secondEnd = i;
        }
    }
    cuts.comma = std::min(cuts.comma, cuts.colon);
    cuts.secondEnd = cuts.comma < cuts.colon ? std::min(cuts.secondEnd, cuts.colon) : cuts.colon;
    return cuts;
}

bool holds(std::string_view text, char c) { return std::find(text.begin(), text.end(), c) != text.end(); }

// The intensity after the ":", 0 without one. Reading stops at the first character that
// cannot continue the number, so a later ":" ends it as the split would.
double intensityAfter(std::string_view text, std::size_t colon) {
    double intensity = 0.0;
    if (colon < text.size()) readDouble(text.substr(colon + 1), intensity);
    return intensity;
}

}  // namespace

// One pass over the text, with the pieces that split(':') and split(',') would give: the
// pair part before the first ":", its first two ","-pieces, and the intensity after it.
std::pair<std::pair<std::string, std::string>, double> arcText::arcOf(std::string_view text) {
    const auto [colon, comma, secondEnd] = arcCuts(text);
    std::string first = without(text.substr(0, comma), '(');
    std::string second = comma < secondEnd ? without(text.substr(comma + 1, secondEnd - comma - 1), ')') : std::string();
    return {{std::move(first), std::move(second)}, intensityAfter(text, colon)};
}

std::optional<arcText::ArcView> arcText::plainArcOf(std::string_view text) {
    const auto [colon, comma, secondEnd] = arcCuts(text);
    std::string_view first = text.substr(0, comma);
    std::string_view second = comma < secondEnd ? text.substr(comma + 1, secondEnd - comma - 1) : std::string_view();
    if (!first.empty() && first.front() == '(') first.remove_prefix(1);
    if (!second.empty() && second.back() == ')') second.remove_suffix(1);
    if (holds(first, '(') || holds(second, ')')) return std::nullopt;
    return ArcView{first, second, intensityAfter(text, colon)};
}

namespace {

// Whether the comma at `i` separates two arcs by arcTextEnd's rule: the text since the
// previous comma holds a ":" followed by an arc number up to this comma.
bool separatesArcs(std::string_view list, std::size_t i) {
    const std::size_t previous = i == 0 ? std::string_view::npos : list.rfind(',', i - 1);
    const std::size_t colon = i == 0 ? std::string_view::npos : list.rfind(':', i - 1);
    if (colon == std::string_view::npos || (previous != std::string_view::npos && colon < previous)) return false;
    return arcText::isArcNumber(list.substr(colon + 1, i - colon - 1));
}

}  // namespace

// Whether a comma separates arcs depends only on the text since the comma before it, so
// cutting at such a comma leaves every arc text of both sides as the whole list has it.
std::vector<std::string_view> arcText::arcListPieces(std::string_view list, std::size_t count) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t k = 1; k < count && start < list.size(); ++k) {
        std::size_t cut = list.find(',', std::max(start, list.size() / count * k));
        while (cut != std::string_view::npos && !separatesArcs(list, cut)) cut = list.find(',', cut + 1);
        if (cut == std::string_view::npos) break;
        pieces.push_back(list.substr(start, cut - start));
        start = cut + 1;
    }
    pieces.push_back(list.substr(std::min(start, list.size())));
    return pieces;
}
