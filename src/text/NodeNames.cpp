/*
 * Turns a text into a position through a list of nodes that the constructor sorts by name and then
 * by position, an order the binary search in named() depends on. resolve() drives the rest: it
 * collects the nodes bearing the text as a name, tests whether the text reads as a position, and
 * then returns a position's text or throws a Failure. The edit-distance search runs only on the
 * way to the failure for an unknown name, so its scan of all nodes costs nothing when names
 * resolve.
 */
#include "text/NodeNames.h"

#include <algorithm>
#include <cctype>

#include "text/Failure.h"

namespace {

using Entry = std::pair<std::string, Position>;

bool byNameThenPosition(const Entry& a, const Entry& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.level != b.second.level ? a.second.level < b.second.level : a.second.place < b.second.place;
}

// A letter of the text: an ASCII letter, or a byte of a UTF-8 sequence.
bool holdsLetter(const std::string& text) {
    // The cast matters where char is signed: a UTF-8 byte would reach isalpha as a negative value,
    // which is undefined.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalpha(byte) || byte >= 0x80;
    });
}

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The edit distance of a and b (insertions, deletions, substitutions; ASCII case ignored).
std::size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the distance table, updated in place: after pass i, row[j] is the distance
    // between the first i bytes of a and the first j of b. It starts as j insertions from an empty
    // text. For "ab" and "b" it goes {0, 1}, {1, 1}, {2, 1}, giving 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the overwrite, since the next column needs the previous pass's value as
            // its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string positionsText(const std::vector<Position>& positions) {
    std::string text;
    for (const Position& position : positions) text += (text.empty() ? "" : ", ") + formatPosition(position);
    return text;
}

std::string namesText(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& entry : entries) {
        text += (text.empty() ? "" : ", ") + entry.first + " (" + formatPosition(entry.second) + ")";
    }
    return text;
}

}  // namespace

NodeNames::NodeNames(std::vector<Entry> nodes, std::vector<int> levelSizes)
    : nodes_(std::move(nodes)), levelSizes_(std::move(levelSizes)) {
    std::sort(nodes_.begin(), nodes_.end(), byNameThenPosition);
}

std::vector<Position> NodeNames::named(std::string_view name) const {
    // Comparing names alone is enough because the name is the first sort key; nodes of one name
    // then follow in ascending position.
    auto first = std::lower_bound(nodes_.begin(), nodes_.end(), name,
                                  [](const Entry& entry, std::string_view key) { return entry.first < key; });
    std::vector<Position> positions;
    for (; first != nodes_.end() && first->first == name; ++first) positions.push_back(first->second);
    return positions;
}

bool NodeNames::exists(const Position& position) const {
    // The level is checked at both ends before it indexes levelSizes_, so the order of these tests
    // must stay.
    return position.level >= 1 && static_cast<std::size_t>(position.level) <= levelSizes_.size() &&
           position.place >= 1 && position.place <= levelSizes_[static_cast<std::size_t>(position.level) - 1];
}

std::vector<Entry> NodeNames::nearest(const std::string& text) const {
    // Beyond this length a text is no typing slip, and its distances would cost too much.
    constexpr std::size_t kLongest = 100;
    if (text.size() > kLongest) return {};
    // A third of the length, at least one edit: 4 bytes allow 1, 9 bytes allow 3.
    const std::size_t limit = std::max<std::size_t>(1, text.size() / 3);
    std::vector<std::pair<std::size_t, Entry>> near;
    for (const Entry& entry : nodes_) {
        // The distance is never below the difference in length, so this skips the costly table for
        // names that cannot qualify.
        const std::size_t gap = entry.first.size() > text.size() ? entry.first.size() - text.size() : text.size() - entry.first.size();
        if (gap > limit) continue;
        const std::size_t distance = editDistance(text, entry.first);
        // The second test matters for one-byte texts, where replacing the only byte would make
        // every one-byte name a match.
        if (distance <= limit && distance < text.size()) near.emplace_back(distance, entry);
    }
    // Stable, so names at equal distance stay in name order.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entry> names;
    for (std::size_t k = 0; k < near.size() && k < 5; ++k) names.push_back(near[k].second);
    return names;
}

std::string NodeNames::resolve(const std::string& text) const {
    const std::vector<Position> positions = named(text);
    // A position holds a "."; the test spares the names of a long arc list the position's reading.
    const std::optional<Position> position = text.find('.') == std::string::npos ? std::nullopt : readPosition(text);
    if (position) {
        // A position no node has is still returned when no node bears it as a name, leaving its
        // rejection to the caller's side.
        if (exists(*position) || positions.empty()) return text;
        const std::string node = formatPosition(positions.front());
        throw Failure("  Position '" + text + "' does not exists.\n  A node is named '" + text + "' (" + node +
                          "): a text that reads as a position is a position, so write " + node + " for it.\n",
                      Channel::out, text)
            .because("Position '" + text + "' does not exist; the node named '" + text + "' is " + node);
    }
    if (positions.size() == 1) return formatPosition(positions.front());
    if (positions.size() > 1) {
        throw Failure("\n   Input error! The name '" + text + "' names " + std::to_string(positions.size()) +
                          " nodes: " + positionsText(positions) + ". Write the position of the one meant.\n",
                      Channel::out, text)
            .because("the name '" + text + "' is not unique: " + positionsText(positions));
    }
    // "12" and "1.x" come back unchanged, while "Prise" goes on to the nearest names.
    if (text.find('.') != std::string::npos || !holdsLetter(text)) return text;
    const std::vector<Entry> near = nearest(text);
    std::string message = "\n   Input error! No node is named '" + text + "', and it is not a position.\n";
    std::string reason = "no node is named '" + text + "'";
    if (!near.empty()) {
        message += "   The nearest names: " + namesText(near) + ".\n";
        reason += " (nearest: " + namesText(near) + ")";
    }
    throw Failure(message, Channel::out, text).because(reason);
}
