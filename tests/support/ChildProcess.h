#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// A program started in the background whose standard output the test reads line by line;
// its standard error goes to the test's own. The destructor terminates and reaps it.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output without its line break; false when the program ended or the
    // time ran out first.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

    // SIGTERM, then SIGKILL if it has not ended within `grace`; returns the wait status.
    int Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace testing_support
