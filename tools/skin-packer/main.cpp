// skin-packer FOLDER PROGRAM OUT
//
// Writes OUT: the bytes of PROGRAM followed by FOLDER packed as the skin the program falls
// back to when no skin_anima folder lies beside it. Every regular file below FOLDER goes in,
// by its relative path; anything else (a link, a device) is refused, so what is packed is
// exactly what was looked at. PNG pictures go in deflated again at the highest level, the same
// pixels in fewer bytes. Prints the skin's SHA-256. Exit status 0, or 1 with the cause.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PngRepack.h"
#include "app/SkinArchive.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "skin-packer: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: skin-packer FOLDER PROGRAM OUT\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::vector<platform::TreeFile> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::file_status status = it->symlink_status();
        if (fs::is_directory(status)) {
            continue;
        }
        const std::string relative = fs::relative(it->path(), folder).generic_string();
        if (!fs::is_regular_file(status)) {
            return Fail("not a regular file: " + it->path().string());
        }
        if (!platform::IsPlainRelativePath(relative)) {
            return Fail("cannot pack the name " + relative);
        }
        std::optional<std::string> bytes = platform::ReadWholeFile(it->path());
        if (!bytes) {
            return Fail("cannot read " + it->path().string());
        }
        if (std::optional<std::string> smaller = png_repack::Repack(*bytes)) {
            bytes = std::move(smaller);
        }
        files.push_back({relative, std::move(*bytes)});
    }
    if (error) {
        return Fail("cannot list " + folder.string() + ": " + error.message());
    }
    if (files.empty()) {
        return Fail("no files below " + folder.string());
    }
    std::optional<std::string> program = platform::ReadWholeFile(argv[2]);
    if (!program) {
        return Fail(std::string("cannot read ") + argv[2]);
    }
    std::string why;
    if (skin_archive::ReadFooter(*program, &why) || !why.empty()) {
        return Fail(std::string(argv[2]) + " carries a skin already");
    }
    const std::string block = skin_archive::Pack(std::move(files));
    if (!platform::WriteFileAtomically(argv[3], *program + block, 0755)) {
        return Fail(std::string("cannot write ") + argv[3]);
    }
    const auto footer = skin_archive::ReadFooter(block, &why);
    std::printf("%s\n", footer ? footer->payloadSha256.c_str() : "");
    return 0;
}
