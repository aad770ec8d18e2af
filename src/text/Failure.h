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
};

class Failure : public std::exception {
public:
    explicit Failure(std::string message, Channel channel = Channel::out, std::string item = {});

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    Channel channel() const { return channel_; }
    const ErrorSource& source() const { return source_; }

    // Fills in the file, line and section where they are not known yet: the code that meets
    // an item knows the item, the code that reads statements knows their lines.
    void locate(const std::string& file, std::size_t line, const std::string& section);

private:
    std::string message_;
    Channel channel_;
    ErrorSource source_;
};
