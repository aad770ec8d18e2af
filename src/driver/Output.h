// Where a run's output goes: standard output, or a file given by -o that is written whole or
// not at all (a temporary file in the same folder, renamed over the file once complete).
#pragma once

#include <fstream>
#include <iosfwd>
#include <string>

class Output {
public:
    // Standard output when `path` is empty. Otherwise a temporary file beside `path` is
    // created at once, so that an unwritable folder is reported before anything is solved.
    explicit Output(std::string path);
    ~Output();  // removes the temporary file unless commit() renamed it
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::ostream& stream();
    bool toFile() const { return !path_.empty(); }
    // Flushes, and renames the temporary file over the file (fails with the reason).
    void commit();

private:
    std::string path_;
    std::string temporary_;
    std::ofstream file_;
};
