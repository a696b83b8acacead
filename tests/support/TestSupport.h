#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh folder under the system temporary folder, removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// A private registry store and runtime folder for one test: VCX_REGISTRY_ROOT and
// VCX_RUNTIME_DIR point into a temporary folder while the object lives.
class IsolatedMachine {
public:
    IsolatedMachine();
    const std::filesystem::path& Root() const { return dir_.Path(); }
    std::filesystem::path RegistryRoot() const { return dir_.Path() / "registry"; }
    std::filesystem::path RuntimeDir() const { return dir_.Path() / "runtime"; }

private:
    TempDir dir_;
    ScopedEnv registry_;
    ScopedEnv runtime_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// The lines of `text` without their line breaks; with a prefix, only the lines starting with it.
std::vector<std::string> SplitLines(const std::string& text, std::string_view prefix = {});
// `text` with its ASCII letters in upper case (a hash as another writer might spell it).
std::string Upper(std::string text);
bool Contains(std::string_view text, std::string_view part);

// A test name from a case's sentence: its words capitalised and joined, anything but letters
// and digits dropped, so a table's cases read as sentences in the test list. The case's index
// follows, which keeps two sentences that differ only in punctuation apart.
std::string CaseName(std::string_view what, std::size_t index);

// For INSTANTIATE_TEST_SUITE_P over a table whose rows carry a `what` sentence.
struct NameFromWhat {
    template <class Info>
    std::string operator()(const Info& info) const {
        return CaseName(info.param.what, info.index);
    }
};

// The folder of the built programs (set by the test registration).
std::filesystem::path BinDir();
// The source tree (set by the test registration).
std::filesystem::path SourceDir();
// The translation catalogs of the skin the build copied beside the programs.
std::wstring CatalogFolder();

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};
// Runs a program with arguments and an optional extra environment ("NAME=value"), waits for
// it and collects its output.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv = {});

}  // namespace testing_support
