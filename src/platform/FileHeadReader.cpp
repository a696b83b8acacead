#include "platform/FileHeadReader.h"

namespace platform {

bool FileHeadReader::OpenRead(const std::string& path) {
    CloseFile();
    fileStream.open(path, std::ios::in);
    return fileStream.is_open();
}

std::size_t FileHeadReader::ReadHead(std::string& text) {
    if (!fileStream.is_open()) {
        return 0;
    }
    // A read that hit the end of the file last time leaves the stream failed; start afresh.
    fileStream.clear();
    fileStream.seekg(0);
    char head[kHeadBytes];
    fileStream.read(head, sizeof(head));
    const auto count = static_cast<std::size_t>(fileStream.gcount());
    const char* nul = std::char_traits<char>::find(head, count, '\0');
    text.assign(head, nul ? static_cast<std::size_t>(nul - head) : count);
    return count;
}

void FileHeadReader::CloseFile() {
    if (fileStream.is_open()) {
        fileStream.close();
    }
    fileStream.clear();
}

bool FileHeadReader::IsOpen() const {
    return fileStream.is_open();
}

}  // namespace platform
