// texS: the token string of the file readers. Every split of a description file at
// ";", ",", ":" or "." goes through texS::split; arcOf reads one preference arc.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/numbers.h"

class texS {
public:
    explicit texS(std::string text);

    // Cuts the text at every `sep` and returns the pieces in order, consuming the text.
    // Adjacent or leading separators give empty pieces; a final separator gives none.
    std::vector<std::string> split(char sep);
    // Reads "(first,second):intensity" into ((first, second), intensity), without taking a
    // copy of the text.
    static std::pair<std::pair<std::string, std::string>, double> arcOf(std::string_view text);
    // An arc's ends as views into its text, and its intensity.
    struct ArcView {
        std::string_view first;
        std::string_view second;
        double intensity = 0.0;
    };
    // What arcOf reads, without a string built, for an arc whose first end holds no "("
    // but at its start and whose second end no ")" but at its end (every arc as written);
    // nothing for any other arc.
    static std::optional<ArcView> plainArcOf(std::string_view text);
    // The arc texts of one parent's arc list "(a,b):1,(b,c):2", as views into the list. A
    // comma separates two arcs when the text between it and the ":" before it (holding no
    // "," or ":") is a whole number; any other comma belongs to an arc text.
    static std::vector<std::string_view> arcTexts(std::string_view list);
    // Calls visit(arc) for every arc text of the list in order, as arcTexts cuts them,
    // without a vector of them (a list may hold millions); stops early once visit returns
    // false.
    template <typename Visit>
    static void forEachArcText(std::string_view list, const Visit& visit);
    // The list cut at arc boundaries into at most `count` pieces of about equal length,
    // so that the arc texts of the pieces, in order, are those of the whole list.
    static std::vector<std::string_view> arcListPieces(std::string_view list, std::size_t count);

private:
    std::string text_;
};

template <typename Visit>
void texS::forEachArcText(std::string_view list, const Visit& visit) {
    std::size_t start = 0;
    std::size_t colon = std::string_view::npos;  // the last ":" with no "," after it
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == ':') {
            colon = i;
        } else if (list[i] == ',') {
            if (colon != std::string_view::npos && isWholeDouble(list.substr(colon + 1, i - colon - 1))) {
                if (!visit(list.substr(start, i - start))) return;
                start = i + 1;
            }
            colon = std::string_view::npos;
        }
    }
    if (start < list.size()) visit(list.substr(start));
}
