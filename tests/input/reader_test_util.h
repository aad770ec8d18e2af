// Helpers for the reader tests: description files written to temporary paths, and
// death-test wrappers that let a regex see only one output stream.
#pragma once

#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "input/TxtHier.h"

// A file holding `content` under the test temporary folder, removed when destroyed.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        static int counter = 0;
        path_ = testing::TempDir() + "korvan_reader_" + std::to_string(getpid()) + "_" +
                std::to_string(counter++) + ".txt";
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A POSIX extended regex matching exactly `text` (the whole captured output).
inline std::string exactly(const std::string& text) { return "^" + literal(text) + "$"; }

enum class Stream { Out, Err };

// Runs `body` so that only `stream` reaches the death test's captured standard error:
// standard output is sent there and standard error discarded, or standard output is
// discarded. A message that went to the other stream is then not seen at all.
template <typename Body>
void onlyStream(Stream stream, Body body) {
    std::fflush(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    if (stream == Stream::Out) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    } else {
        dup2(null, STDOUT_FILENO);
    }
    close(null);
    body();
}

// A description file that loadText must reject: the exact message on one stream, exit 1.
// "$PATH" in the message stands for the temporary file's path.
struct FileError {
    std::string label;
    std::string file;
    Stream stream;
    std::string message;
};

inline void expectLoadFails(const FileError& c) {
    TempFile file(c.file);
    TxtHier reader(file.path());
    std::string message = c.message;
    for (std::size_t at = message.find("$PATH"); at != std::string::npos; at = message.find("$PATH")) {
        message.replace(at, 5, file.path());
    }
    EXPECT_EXIT(onlyStream(c.stream, [&] { reader.loadText(true); }), testing::ExitedWithCode(1),
                exactly(message))
        << c.label;
}
