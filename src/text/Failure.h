// Failure: how every layer below the driver reports an error. It carries the exact message
// text of the report, the stream it belongs on and where it came from (file, line, section,
// item); the driver alone prints it and ends the run with status 1.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

// The stream a message is printed on.
enum class Channel { out, err };

// Where an error comes from; empty fields are not known.
struct ErrorSource {
    std::string file;      // the input file
    std::size_t line = 0;  // the file's line where the statement or item starts (from 1)
    std::string section;   // the statement's key ("structure", "preferences", ...)
    std::string item;      // the offending item as written
    bool option = false;   // the error is about a command-line option, not a file
};

class Failure : public std::exception {
public:
    explicit Failure(std::string message, Channel channel = Channel::out, std::string item = {});

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    Channel channel() const { return channel_; }
    const ErrorSource& source() const { return source_; }

    // A short reason for the error line ("korvan: FILE:LINE: error: REASON"); the message's
    // first line stands in where none is given.
    Failure& because(std::string reason) {
        reason_ = std::move(reason);
        return *this;
    }
    const std::string& reason() const { return reason_; }

    // Fills in the file, line and section where they are not known yet: the code that meets
    // an item knows the item, the code that reads statements knows their lines.
    void locate(const std::string& file, std::size_t line, const std::string& section);
    // The line of the item itself, found once the statement's line was known.
    void relocate(std::size_t line) { source_.line = line; }
    // Marks the error as one of a command-line option, which has no file position.
    Failure& ofOption() {
        source_.option = true;
        return *this;
    }

private:
    std::string message_;
    std::string reason_;
    Channel channel_;
    ErrorSource source_;
};
