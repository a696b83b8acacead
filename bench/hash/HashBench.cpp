// Prints "<digest> <seconds>" for one hash of the file named on the command line.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/FileSha256.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vcx-hash-bench FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto digest = platform::FileSha256(argv[1], &error);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!digest) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s %.6f\n", digest->c_str(), took.count());
    return 0;
}
