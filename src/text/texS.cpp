#include "text/texS.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include "text/numbers.h"

texS::texS(std::string text) : text_(std::move(text)) {}

std::vector<std::string> texS::split(char sep) {
    std::vector<std::string> pieces;
    pieces.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), sep)) + 1);
    std::size_t start = 0;
    while (start < text_.size()) {
        std::size_t at = text_.find(sep, start);
        if (at == std::string::npos) {
            // The last piece takes the text's storage when it is the whole text.
            pieces.push_back(start == 0 ? std::move(text_) : text_.substr(start));
            break;
        }
        pieces.push_back(text_.substr(start, at - start));
        start = at + 1;
    }
    text_.clear();
    return pieces;
}

texS texS::removeChar(char c) {
    text_.erase(std::remove(text_.begin(), text_.end(), c), text_.end());
    return texS(text_);
}

int texS::countSubstring(const std::string& sub) const {
    if (sub.empty()) return 0;
    int count = 0;
    for (std::size_t at = text_.find(sub); at != std::string::npos;
         at = text_.find(sub, at + sub.size())) {
        ++count;
    }
    return count;
}

// One pass over the text, with the pieces that split(':') and split(',') would give: the
// pair part before the first ":", its first two ","-pieces, and the intensity after it.
std::pair<std::pair<std::string, std::string>, double> texS::makearc() const { return arcOf(text_); }

std::pair<std::pair<std::string, std::string>, double> texS::arcOf(std::string_view text) {
    const std::size_t colon = std::min(text.find(':'), text.size());
    const std::size_t comma = std::min(text.find(','), colon);
    const std::size_t secondEnd = comma < colon ? std::min(text.find(',', comma + 1), colon) : colon;
    std::string first;
    for (std::size_t i = 0; i < comma; ++i) {
        if (text[i] != '(') first += text[i];
    }
    std::string second;
    for (std::size_t i = comma + 1; i < secondEnd; ++i) {
        if (text[i] != ')') second += text[i];
    }
    // Reading stops at the first character that cannot continue the number, so a later
    // ":" ends it as the split would. The number is read from a copy of its own, which
    // ends where the arc text ends.
    double intensity = 0.0;
    if (colon < text.size()) {
        const std::string number(text.substr(colon + 1));
        readDouble(number.c_str(), number.c_str() + number.size(), intensity);
    }
    return {{first, second}, intensity};
}

std::vector<std::string_view> texS::arcTexts(std::string_view list) {
    std::vector<std::string_view> arcs;
    std::size_t start = 0;
    std::size_t colon = std::string_view::npos;  // the last ":" with no "," after it
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == ':') {
            colon = i;
        } else if (list[i] == ',') {
            if (colon != std::string_view::npos && isWholeDouble(list.substr(colon + 1, i - colon - 1))) {
                arcs.push_back(list.substr(start, i - start));
                start = i + 1;
            }
            colon = std::string_view::npos;
        }
    }
    if (start < list.size()) arcs.push_back(list.substr(start));
    return arcs;
}

void texS::checkParentheses() const {
    int open = countSubstring("{");
    int close = countSubstring("}");
    if (open != close) throw " Parentheses '{}' are not balanced";
    if (open == 0) throw " Parentheses '{}' should be present";
}

namespace {

std::string withoutSpace(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

// Tabs, vertical tabs and newlines become blanks, runs of blanks one blank, ends trimmed.
std::string reducedSpace(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::pair<std::string, std::string> texS::keyvalue_pair() const {
    std::size_t at = text_.find(':');
    std::string key = withoutSpace(text_.substr(0, at));
    std::string value = at == std::string::npos ? std::string() : text_.substr(at + 1);
    value = key == "flowname" ? reducedSpace(value) : withoutSpace(value);
    value.erase(std::remove_if(value.begin(), value.end(),
                               [](char c) { return c == '{' || c == '}'; }),
                value.end());
    return {key, value};
}

std::string texS::tostring() const { return text_; }

void texS::print() const { std::cout << text_ << std::endl; }
