// Shared by the fuzz targets: a scratch folder for the bytes under test, and a run of
// korvan code in which a failure (an error the driver would report) is an ordinary outcome.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "driver/Run.h"
#include "text/Failure.h"

// A folder of this process's own, created once.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("korvan-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs the whole program on the command-line words (the program's name first) inside the
// scratch folder, its report discarded. Back in the starting folder afterwards: libFuzzer
// reads its corpus by relative paths between runs.
inline void runWordsInScratch(std::vector<std::string> words);

// Runs korvan code with its report discarded; an error exit is expected, not a finding.
inline void runQuietly(const std::function<void()>& run) {
    std::streambuf* out = std::cout.rdbuf(nullptr);
    std::streambuf* err = std::cerr.rdbuf(nullptr);
    try {
        run();
    } catch (const Failure&) {
    }
    std::cout.clear();
    std::cerr.clear();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
}

inline void runWordsInScratch(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    runQuietly([&] { run(static_cast<int>(words.size()), argv.data()); });
    std::filesystem::current_path(home);
}
