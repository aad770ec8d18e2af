/*
 * Condenses a failure into one line for standard error. errorLine takes the failure's own reason,
 * or has firstLineOf extract one from the longer message, and puts the position in front. A
 * missing separator, when given, overrides both.
 */
#include "driver/ErrorLine.h"

#include <sstream>
#include <vector>

#include "text/Visible.h"

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    std::string result = text.substr(first, last - first + 1);
    // Runs of blanks inside the line become one.
    std::string collapsed;
    for (char c : result) {
        // Compares with the last character kept, so three spaces in a row shrink to one; a tab
        // inside the line stays.
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
        collapsed += c;
    }
    return collapsed;
}

}  // namespace

std::string firstLineOf(const std::string& message) {
    std::vector<std::string> lines;
    std::istringstream in(message);
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        // Blank lines are dropped here, so lines[1] below is the next line with text.
        if (!line.empty()) lines.push_back(line);
    }
    if (lines.empty()) return "the run failed";
    std::string reason = lines[0];
    for (const char* prefix : {"Input error!", "Input Error!", "Option error!", "Error!"}) {
        const std::string p(prefix);
        if (reason.compare(0, p.size(), p) == 0) reason = trimmed(reason.substr(p.size()));
    }
    if (reason.empty() && lines.size() > 1) reason = lines[1];
    // "Missing items:" followed by "b" becomes "Missing items: b". The comparison avoids doubling
    // a line that the step above has just taken as the reason.
    if (!reason.empty() && reason.back() == ':' && lines.size() > 1 && lines[1] != reason) reason += " " + lines[1];
    return reason;
}

std::string errorLine(const Failure& failure, const std::optional<MissingSeparator>& separator) {
    const ErrorSource& source = failure.source();
    std::string where;
    std::string reason = failure.reason().empty() ? firstLineOf(failure.message()) : failure.reason();
    std::string line = source.line > 0 ? ":" + std::to_string(source.line) : "";
    if (separator) {
        line = ":" + std::to_string(separator->line) + ":" + std::to_string(separator->column);
        reason = separator->reason;
    }
    // Without a file, or for a failure that stems from an option, the line number is dropped as
    // well.
    if (!source.file.empty() && !source.option) where = source.file + line + ": ";
    // The file's name and the reason may quote the input: shown as visible() shows them.
    return "korvan: " + visible(where) + "error: " + visible(reason) + "\n";
}
