#include "driver/Output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <iostream>
#include <streambuf>
#include <vector>

#include "text/Failure.h"

// The output's bytes, buffered and written to a file descriptor, which it closes when it owns
// it. The first write that fails stops the writing and keeps its reason (errno), for commit()
// to report: a stream's own state would not say why.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor, bool owned = true)
        : descriptor_(descriptor), owned_(owned), bytes_(1 << 16) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    ~DescriptorBuffer() override {
        if (owned_ && descriptor_ >= 0) ::close(descriptor_);
    }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // Writes out the buffer and closes the descriptor; the first error's errno, 0 for none.
    int finish() {
        sync();
        if (owned_ && ::close(descriptor_) != 0 && error_ == 0) error_ = errno;
        descriptor_ = -1;
        return error_;
    }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const char* next = pbase();
        while (error_ == 0 && next < pptr()) {
            const ssize_t written = ::write(descriptor_, next, static_cast<std::size_t>(pptr() - next));
            if (written >= 0) {
                next += written;
            } else if (errno != EINTR) {
                error_ = errno;
            }
        }
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        return error_ == 0 ? 0 : -1;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::streamsize done = 0;
        while (done < count) {
            if (pptr() == epptr() && sync() != 0) return done;
            const std::streamsize room = epptr() - pptr();
            const std::streamsize part = std::min(room, count - done);
            std::memcpy(pptr(), text + done, static_cast<std::size_t>(part));
            pbump(static_cast<int>(part));
            done += part;
        }
        return done;
    }

private:
    int descriptor_;
    bool owned_;
    std::vector<char> bytes_;
    int error_ = 0;
};

namespace {

// The one piece of process-wide state of the program, and why: a signal handler can reach
// nothing else. It holds the name of the temporary file being written, so that an
// interrupted run (SIGINT, SIGTERM, SIGHUP) removes it before it ends; the name is set
// before the flag says the file exists, and a handler may do only async-signal-safe work
// (unlink, raise), so it reads nothing but these two. One output file is written at a time.
char temporaryName[PATH_MAX];
volatile std::sig_atomic_t temporaryExists = 0;
constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kInterruptions)];

extern "C" void removeTemporaryAndEnd(int signal) {
    if (temporaryExists) ::unlink(temporaryName);
    // The handler was installed with SA_RESETHAND: the signal raised again takes its default
    // action (ends the process) once this handler returns.
    ::raise(signal);
}

// Installs the handler for the interruptions that are not ignored (a shell starts a
// background job with SIGINT ignored, and that stays).
void armTemporary(const std::string& name) {
    if (temporaryExists || name.size() >= sizeof temporaryName) return;
    std::memcpy(temporaryName, name.c_str(), name.size() + 1);
    temporaryExists = 1;
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kInterruptions); ++i) {
        sigaction(kInterruptions[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) sigaction(kInterruptions[i], &action, nullptr);
    }
}

// Once the temporary file is renamed or removed: the actions as they were.
void disarmTemporary(const std::string& name) {
    if (!temporaryExists || name != temporaryName) return;
    for (std::size_t i = 0; i < std::size(kInterruptions); ++i) {
        if (previousActions[i].sa_handler != SIG_IGN) sigaction(kInterruptions[i], &previousActions[i], nullptr);
    }
    temporaryExists = 0;
}

[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason) {
    throw Failure("korvan: error: cannot write '" + path + "': " + reason + "\n", Channel::err).because(
        "cannot write '" + path + "': " + reason);
}

[[noreturn]] void cannotWrite(const std::string& path, int error) { cannotWrite(path, std::strerror(error)); }

// The path with its symbolic links followed to where they end, a file that does not exist.
std::filesystem::path linkTarget(const std::string& path) {
    std::filesystem::path file(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return file;
        const std::filesystem::path next = std::filesystem::read_symlink(file, error);
        if (error) return file;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    cannotWrite(path, ELOOP);
}

std::string folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path().string() : ".";
}

bool writtenDirectly(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode); }

}  // namespace

Output::Output(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        // Nothing there yet, or a link to nothing: the file it would be is made.
        if (errno != ENOENT) cannotWrite(path_, errno);
        const std::filesystem::path target = linkTarget(path_);
        target_ = target.string();
        const mode_t mask = umask(0);
        umask(mask);
        openTemporary(folderOf(target), false, 0666 & ~mask, 0, 0);
    } else if (S_ISREG(info.st_mode)) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(path_, error);
        if (error) cannotWrite(path_, error.value());
        target_ = target.string();
        openTemporary(folderOf(target), true, info.st_mode & 07777, info.st_uid, info.st_gid);
    } else if (writtenDirectly(info.st_mode)) {
        target_ = path_;  // opened through its links, as /dev/stdout must be
        openDirectly();
    } else if (S_ISDIR(info.st_mode)) {
        cannotWrite(path_, EISDIR);
    } else {
        cannotWrite(path_, "not a regular file, a device or a FIFO, and only a regular file is replaced");
    }
    file_.rdbuf(buffer_.get());
}

// A temporary file beside the target, with the permission bits (and, where allowed, the
// owner) of the file it replaces, or those of a new file.
void Output::openTemporary(const std::string& folder, bool replacing, unsigned mode, unsigned owner, unsigned group) {
    std::string pattern = (std::filesystem::path(folder) / ".korvan-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) cannotWrite(path_, errno);
    if (replacing && fchown(descriptor, owner, group) != 0) {
        // Only root gives a file away (an owner, to a group of theirs): else the run's owner stays.
    }
    if (fchmod(descriptor, static_cast<mode_t>(mode)) != 0) {
        // No destructor runs for a constructor that fails: the file goes here.
        const int error = errno;
        ::close(descriptor);
        ::unlink(name.data());
        cannotWrite(path_, error);
    }
    temporary_ = name.data();
    armTemporary(temporary_);
    buffer_ = std::make_unique<DescriptorBuffer>(descriptor);
}

// A device or a FIFO: opened for writing (a FIFO waits for its reader), checked to be what
// was seen, and written as it is.
void Output::openDirectly() {
    const int descriptor = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) cannotWrite(path_, errno);
    buffer_ = std::make_unique<DescriptorBuffer>(descriptor);
    struct stat info {};
    if (fstat(descriptor, &info) != 0) cannotWrite(path_, errno);
    if (!writtenDirectly(info.st_mode)) cannotWrite(path_, "changed while it was opened");
}

Output::~Output() {
    buffer_.reset();
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    disarmTemporary(temporary_);
}

std::ostream& Output::stream() { return path_.empty() ? std::cout : file_; }

void Output::commit() {
    if (path_.empty()) {
        std::cout.flush();
        return;
    }
    file_.flush();
    const int error = buffer_->finish();
    // A FIFO whose reader stopped reading: the end the reader chose (see StandardOutput).
    if (error == EPIPE && temporary_.empty()) return;
    if (error != 0) cannotWrite(path_, error);
    if (temporary_.empty()) return;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) cannotWrite(path_, errno);
    disarmTemporary(temporary_);
    temporary_.clear();
}

StandardOutput::StandardOutput() : buffer_(std::make_unique<DescriptorBuffer>(STDOUT_FILENO, false)) {
    previous_ = std::cout.rdbuf(buffer_.get());
}

StandardOutput::~StandardOutput() {
    std::cout.flush();
    std::cout.rdbuf(previous_);
}

int StandardOutput::finish(int status) {
    std::cout.flush();
    const int error = buffer_->finish();
    std::cout.rdbuf(previous_);
    std::cout.clear();
    if (error == 0 || error == EPIPE) return status;
    std::cerr << "korvan: error: cannot write standard output: " << std::strerror(error) << "\n";
    return 1;
}
