#include "download/FStream.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "app/FileHelpers.h"
#include "app/TextConversion.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenFile(const std::wstring& path, const char* mode) {
    return File(std::fopen(ToUtf8(path).c_str(), mode));
}

}  // namespace

CFStream::~CFStream() {
    if (mergeThread.joinable()) {
        mergeThread.join();
    }
}

bool CFStream::StartMerge(const MergeList& list, MergeDoneCallback mergeDone) {
    if (mergeThread.joinable()) {
        mergeThread.join();
    }
    mergeList = list;
    MergeDone = std::move(mergeDone);
    mergeThread = std::thread(&CFStream::Merge, this);
    return true;
}

void CFStream::Merge() {
    MergeResult result;
    for (auto run = mergeList.begin(); run != mergeList.end();) {
        const auto end = mergeList.upper_bound(run->first);
        std::vector<std::wstring> segments;
        for (auto entry = run; entry != end; ++entry) {
            currentPackage = entry->first;
            result[entry->first] = entry->second;
            segments.push_back(entry->second);
        }
        if (!JoinPackage(run->first, segments)) {
            break;
        }
        run = end;
    }
    MergeDone(result);
}

bool CFStream::JoinPackage(const std::wstring& package, const std::vector<std::wstring>& segments) {
    if (segments.size() == 1) {
        if (IsFile(package)) {
            RemoveFile(package);
        }
        std::rename(ToUtf8(segments.front()).c_str(), ToUtf8(package).c_str());
        return true;
    }
    File output = OpenFile(package, "wb");
    if (!output) {
        return false;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMergeBlock]);
    if (!buffer) {
        std::printf("merge: cannot allocate %zu bytes\n", kMergeBlock);
        std::fflush(stdout);
        return false;
    }
    for (const std::wstring& segmentPath : segments) {
        File segment = OpenFile(segmentPath, "rb");
        if (!segment) {
            return false;
        }
        while (!std::ferror(segment.get()) && !std::feof(segment.get())) {
            const std::size_t read = std::fread(buffer.get(), 1, kMergeBlock, segment.get());
            if (read > 0) {
                std::fwrite(buffer.get(), 1, read, output.get());
            }
        }
        segment.reset();
        RemoveFile(segmentPath);
    }
    return true;
}

bool CFStream::OpenRead(const std::string& path) {
    CloseFile();
    fileStream.open(path, std::ios::in);
    return fileStream.is_open();
}

std::size_t CFStream::ReadHead(std::string& text) {
    if (!fileStream.is_open()) {
        return 0;
    }
    fileStream.clear();
    fileStream.seekg(0);
    char head[kHeadBytes];
    fileStream.read(head, sizeof(head));
    const auto count = static_cast<std::size_t>(fileStream.gcount());
    const char* nul = std::char_traits<char>::find(head, count, '\0');
    text.assign(head, nul ? static_cast<std::size_t>(nul - head) : count);
    return count;
}

void CFStream::CloseFile() {
    if (fileStream.is_open()) {
        fileStream.close();
    }
    fileStream.clear();
}

bool CFStream::IsOpen() const { return fileStream.is_open(); }

CFStream& GetMergeStream() {
    static CFStream stream;
    return stream;
}
