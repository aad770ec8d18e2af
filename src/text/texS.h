// texS: the token string of the file readers. Every split of a description file at
// ";", ",", ":" or "." goes through texS::split; makearc reads one preference arc.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class texS {
public:
    explicit texS(std::string text);

    // Cuts the text at every `sep` and returns the pieces in order, consuming the text.
    // Adjacent or leading separators give empty pieces; a final separator gives none.
    std::vector<std::string> split(char sep);
    // Removes every `c` from the text and returns the result as a new texS.
    texS removeChar(char c);
    // Number of non-overlapping occurrences of `sub` (0 for an empty `sub`).
    int countSubstring(const std::string& sub) const;
    // Reads "(first,second):intensity" into ((first, second), intensity).
    std::pair<std::pair<std::string, std::string>, double> makearc() const;
    // makearc on a text without taking a copy of it first.
    static std::pair<std::pair<std::string, std::string>, double> arcOf(std::string_view text);
    // The arc texts of one parent's arc list "(a,b):1,(b,c):2", as views into the list. A
    // comma separates two arcs when the text between it and the ":" before it (holding no
    // "," or ":") is a whole number; any other comma belongs to an arc text.
    static std::vector<std::string_view> arcTexts(std::string_view list);
    // Throws a text when the braces are unbalanced in number or absent.
    void checkParentheses() const;
    // Splits "key:{value}" at the first ":" into (key, value), cleaning both.
    std::pair<std::string, std::string> keyvalue_pair() const;
    std::string tostring() const;
    void print() const;

private:
    std::string text_;
};
