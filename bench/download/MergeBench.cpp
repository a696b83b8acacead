// vcx-merge-bench PACKAGE SEGMENT...: joins the segment files into the package with the
// installer's joiner, as after a download, and prints the seconds it took.

#include <chrono>
#include <cstdio>
#include <future>

#include "app/TextConversion.h"
#include "download/FStream.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vcx-merge-bench PACKAGE SEGMENT...\n");
        return 2;
    }
    CFStream::MergeList list;
    for (int i = 2; i < argc; ++i) {
        list.emplace(FromUtf8(argv[1]), FromUtf8(argv[i]));
    }
    const auto started = std::chrono::steady_clock::now();
    std::promise<std::size_t> done;
    // Ends before `done` goes: its destructor waits for the merge thread.
    CFStream joiner;
    joiner.StartMerge(
        list, [&done](const CFStream::MergeResult& result) { done.set_value(result.size()); });
    const std::size_t packages = done.get_future().get();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%.6f\n", seconds);
    return packages == 1 ? 0 : 1;
}
