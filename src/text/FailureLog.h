// FailureLog: where the failures of single items go while a whole input is checked
// (--check). A reader given a log hands the failure of a bad item (a position, a number, a
// name) to it and reads on without the item; given none (a run), the first failure ends the
// read as always.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "text/Failure.h"

class FailureLog {
public:
    // Runs `step` for one item: a failure it ends with is kept in `log` and false returned;
    // without a log the failure goes on. Besides input/Checker's collectProblem, the only
    // place below the driver that catches a failure.
    template <typename Step>
    static bool readOn(FailureLog* log, const Step& step) {
        if (log == nullptr) {
            step();
            return true;
        }
        try {
            step();
            return true;
        } catch (Failure& failure) {
            log->failures_.push_back(std::move(failure));
            return false;
        }
    }

    void add(Failure failure) { failures_.push_back(std::move(failure)); }
    std::size_t size() const { return failures_.size(); }
    // Locates the failures from `first` on where they are not located yet (Failure::locate).
    void locateFrom(std::size_t first, const std::string& file, std::size_t line, const std::string& section) {
        for (std::size_t k = first; k < failures_.size(); ++k) failures_[k].locate(file, line, section);
    }
    // The failures kept, in the order met; the log is empty after.
    std::vector<Failure> take() { return std::exchange(failures_, {}); }

private:
    std::vector<Failure> failures_;
};
