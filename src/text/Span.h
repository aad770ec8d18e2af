// Span: a run of consecutive values held elsewhere (all of a vector, or a slice of one),
// read like a const vector. It owns nothing: it lives no longer than what holds the values.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

template <typename T>
class Span {
public:
    Span() = default;
    Span(const T* first, std::size_t size) : first_(first), size_(size) {}
    Span(const std::vector<T>& all) : first_(all.data()), size_(all.size()) {}  // NOLINT: a vector reads as its span

    const T* begin() const { return first_; }
    const T* end() const { return first_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const { return first_[i]; }
    const T& at(std::size_t i) const {
        if (i >= size_) throw std::out_of_range("Span::at");
        return first_[i];
    }
    std::vector<T> toVector() const { return {begin(), end()}; }

private:
    const T* first_ = nullptr;
    std::size_t size_ = 0;
};
