/*
 * Gives a run one stream to write to and makes a file appear under its final name only after
 * commit(). The constructor opens a hidden temporary file in the target's folder, stream() hands
 * it out, and commit() renames it into place. If commit() is not reached, the destructor deletes
 * the temporary file and an existing target keeps its old contents.
 */
#include "driver/Output.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "text/Failure.h"

namespace {

[[noreturn]] void cannotWrite(const std::string& path, int error) {
    throw Failure("korvan: error: cannot write '" + path + "': " + std::strerror(error) + "\n", Channel::err);
}

}  // namespace

Output::Output(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    const std::filesystem::path target(path_);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string pattern = (folder / ".korvan-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) cannotWrite(path_, errno);
    // mkstemp makes the file private; the output gets the permissions of a new file.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    close(descriptor);
    temporary_ = name.data();
    file_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!file_) cannotWrite(path_, errno);
}

Output::~Output() {
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

std::ostream& Output::stream() { return path_.empty() ? std::cout : file_; }

void Output::commit() {
    if (path_.empty()) {
        std::cout.flush();
        return;
    }
    file_.flush();
    // Checked after the flush, so a full disk is noticed before the rename.
    if (!file_) cannotWrite(path_, errno);
    file_.close();
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) cannotWrite(path_, errno);
    temporary_.clear();
}
