// Helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "text/Failure.h"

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
