#pragma once
// A flag raised for as long as a guard lives: set on construction, given back
// its earlier value on destruction, on every way out of the scope.
namespace framory {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = was_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace framory
