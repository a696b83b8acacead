#pragma once

// Owns one file descriptor and closes it exactly once. Every holder of a descriptor keeps
// it in one of these, so no path of the holder's code has a hand-written close.
namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { Reset(); }

    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives the descriptor up without closing it.
    int Release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the held descriptor (if any) and takes `fd`.
    void Reset(int fd = -1) noexcept;
    // Closes now and says whether the close succeeded: a write-back error of a file being
    // written shows only here.
    bool Close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace platform
