/*
 * Stores a failure's message, stream and item, and later completes its position.
 */
#include "text/Failure.h"

#include <utility>

Failure::Failure(std::string message, Channel channel, std::string item)
    : message_(std::move(message)), channel_(channel) {
    source_.item = std::move(item);
}

void Failure::locate(const std::string& file, std::size_t line, const std::string& section) {
    if (source_.file.empty()) source_.file = file;
    // Lines count from 1, so 0 marks an unknown one.
    if (source_.line == 0) source_.line = line;
    if (source_.section.empty()) source_.section = section;
}
