// Helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

// The text as a regular expression that matches exactly that text.
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// What `run` prints on standard output.
inline std::string printed(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// Expects `statement` to print `message` on standard output and end the run with
// status 1. Inside the death-test child, standard output is sent to standard error,
// where the death test can read it.
#define EXPECT_STOPS_WITH(statement, message)                                             \
    EXPECT_EXIT(                                                                          \
        {                                                                                 \
            std::cout.rdbuf(std::cerr.rdbuf());                                           \
            statement;                                                                    \
        },                                                                                \
        testing::ExitedWithCode(1), literal(message))
