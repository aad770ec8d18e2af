/*
 * Judges from a path's metadata whether it can be read as text, and reads an already open stream
 * in chunks up to its first NUL byte. The two functions share no state; the size from the first
 * fits the `expected` of the second, which only sizes a reservation.
 */
#include "input/TextFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

std::string unreadableReason(const std::string& path, std::size_t& size) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "cannot be opened";
    if (S_ISDIR(info.st_mode)) return "is a directory, not a regular file";
    if (S_ISFIFO(info.st_mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a regular file";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const auto bytes = static_cast<unsigned long long>(info.st_size);
    // Dividing the size avoids the overflow that pages times page size could give. With 1000 pages
    // of 4096 bytes, 4095999 bytes pass and 4096000 are refused. When sysconf cannot tell, the
    // test is skipped.
    if (pages > 0 && pageSize > 0 && bytes / static_cast<unsigned long long>(pageSize) >= static_cast<unsigned long long>(pages)) {
        return "has " + std::to_string(bytes) + " bytes, more than the memory of this machine";
    }
    size = static_cast<std::size_t>(bytes);
    return "";
}

std::size_t appendUntilNul(std::istream& in, std::string& text, std::size_t expected) {
    const std::size_t start = text.size();
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto count = static_cast<std::size_t>(in.gcount());
        const char* nul = static_cast<const char*>(std::memchr(chunk, '\0', count));
        if (nul == nullptr) {
            if (text.size() == start) text.reserve(start + expected);
            text.append(chunk, count);
            continue;
        }
        text.append(chunk, static_cast<std::size_t>(nul - chunk));
        // Lines end at "\n", at "\r", or at both together.
        std::size_t line = 1;
        for (std::size_t i = start; i < text.size(); ++i) {
            if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
        }
        const std::size_t lineStart = text.find_last_of("\r\n");
        // Never cuts below `start`, so text the caller already had stays.
        text.resize(lineStart == std::string::npos || lineStart < start ? start : lineStart + 1);
        return line;
    }
    return 0;
}
