// Helpers for the reader tests: description files written to temporary paths, and the
// check of a load's failure.
#pragma once

#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <fstream>
#include <string>

#include "input/HierarchyFile.h"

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

enum class Stream { Out, Err };

// A description file that load() must reject: the exact message on one stream.
// "$PATH" in the message stands for the temporary file's path.
struct FileError {
    std::string label;
    std::string file;
    Stream stream;
    std::string message;
};

inline void expectLoadFails(const FileError& c) {
    TempFile file(c.file);
    HierarchyFile reader{InputFile(file.path())};
    std::string message = c.message;
    for (std::size_t at = message.find("$PATH"); at != std::string::npos; at = message.find("$PATH")) {
        message.replace(at, 5, file.path());
    }
    std::optional<Failure> failure = failureOf([&] { reader.load(); });
    ASSERT_TRUE(failure.has_value()) << c.label;
    EXPECT_EQ(failure->message(), message) << c.label;
    EXPECT_EQ(failure->channel() == Channel::err, c.stream == Stream::Err) << c.label;
}
