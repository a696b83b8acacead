#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace platform {

// Reads the head of a small text file, such as the percentage an installer keeps writing
// into its progress file. One file at a time; a reader is used from one thread.
class FileHeadReader {
public:
    static constexpr std::size_t kHeadBytes = 128;

    // Opens a file (UTF-8 path) for reading, closing an earlier one; whether it is open.
    bool OpenRead(const std::string& path);
    // Up to 128 bytes from the start of the open file; `text` gets them up to the first
    // NUL. Returns the number of bytes read (0 when no file is open, `text` then untouched).
    std::size_t ReadHead(std::string& text);
    void CloseFile();
    bool IsOpen() const;

private:
    std::ifstream fileStream;
};

}  // namespace platform
