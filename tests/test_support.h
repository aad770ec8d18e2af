// Helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>

#include "text/Failure.h"

#ifdef _OPENMP
#include <omp.h>
#endif

// The failure `run` ends with, or nothing when it ends normally.
inline std::optional<Failure> failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// The message of the failure `run` ends with; "(no failure)" when it ends normally.
inline std::string failureText(const std::function<void()>& run) {
    std::optional<Failure> failure = failureOf(run);
    return failure ? failure->message() : "(no failure)";
}

// Expects `statement` to fail with exactly `message`.
#define EXPECT_FAILS_WITH(statement, message) EXPECT_EQ(failureText([&] { statement; }), message)

// A hierarchy file's text with every judgement of `parent`'s preference list valued `from`
// valued `to` instead, written in full so that it reads back exactly: the file with those
// judgements revised.
inline std::string withJudgementRevised(const std::string& text, const std::string& parent, double from, double to) {
    std::ostringstream full;
    full << std::setprecision(17) << to;
    std::string revised = text;
    const std::size_t section = revised.find("preferences:");
    const std::size_t list = revised.find(parent + ":{", section);
    if (section == std::string::npos || list == std::string::npos) return revised;
    std::size_t end = revised.find('}', list);
    for (std::size_t at = revised.find(':', list + parent.size() + 1); at < end; at = revised.find(':', at + 1)) {
        const char* start = revised.c_str() + at + 1;
        char* stop = nullptr;
        const double value = std::strtod(start, &stop);
        if (stop == start || value != from) continue;
        revised.replace(at + 1, static_cast<std::size_t>(stop - start), full.str());
        end = revised.find('}', list);
    }
    return revised;
}

// The OpenMP threads the next parallel steps use (nothing without OpenMP).
inline void setThreads(int threads) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#else
    (void)threads;
#endif
}
