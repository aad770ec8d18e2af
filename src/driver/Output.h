// Where a run's output goes: standard output, or the file that -o (or --to-hierarchy) names.
// A regular file, or a path where nothing is yet, is written whole or not at all: a temporary
// file in the same folder, renamed over it once complete (a symbolic link is followed and its
// target replaced, keeping its permission bits). A device or a FIFO is written directly, and
// its write errors reported. Nothing else is ever replaced.
#pragma once

#include <memory>
#include <ostream>
#include <string>

class DescriptorBuffer;

class Output {
public:
    // Standard output when `path` is empty. Otherwise the file is opened at once (a regular
    // or a new file: its temporary file is created), so that a file that cannot be written
    // is reported before anything is solved. While the temporary file exists, SIGINT,
    // SIGTERM and SIGHUP remove it before they end the process.
    explicit Output(std::string path);
    ~Output();  // removes the temporary file unless commit() renamed it
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::ostream& stream();
    bool toFile() const { return !path_.empty(); }
    // Writes out what is buffered and, for a temporary file, renames it over the target;
    // fails with the reason of the first write that failed.
    void commit();

private:
    std::string path_;                        // as given ("" for standard output)
    std::string target_;                      // the file written: `path_` with its links followed
    std::string temporary_;                   // "" when written directly, or once committed
    std::unique_ptr<DescriptorBuffer> buffer_;
    std::ostream file_{nullptr};

    void openTemporary(const std::string& folder, bool replacing, unsigned mode, unsigned owner, unsigned group);
    void openDirectly();
};

// Standard output for the length of a run: std::cout written through a buffer that keeps the
// first write error (disk full, a closed descriptor), so that the run ends in failure when
// its output did not arrive. A reader that stopped early (EPIPE, when SIGPIPE is ignored; by
// default SIGPIPE ends the process quietly first) is a normal end, as for any filter.
class StandardOutput {
public:
    StandardOutput();   // std::cout writes through this buffer from here on
    ~StandardOutput();  // std::cout's own buffer back
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // Writes out what is buffered; `status`, or 1 after a write error, whose reason it
    // prints on standard error.
    int finish(int status);

private:
    std::unique_ptr<DescriptorBuffer> buffer_;
    std::streambuf* previous_ = nullptr;
};
