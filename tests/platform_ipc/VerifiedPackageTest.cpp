// A package is started only from bytes that were hashed and verified, and a runtime folder
// too small for a copy starts the checked descriptor itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileSha256.h"
#include "platform/Process.h"
#include "platform/VerifiedPackage.h"
#include "support/TestSupport.h"

using namespace platform;
using testing_support::BinDir;
using testing_support::Contains;
using testing_support::IsolatedMachine;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

// `program` followed by `padding` zero bytes, signed by the build's publisher into `target`
// (mode 0644, as a download leaves it). A program runs whatever follows its image.
fs::path SignedProgram(const fs::path& program, std::size_t padding, const fs::path& target) {
    const fs::path unsignedFile = target.string() + ".unsigned";
    WriteFile(unsignedFile, ReadFile(program) + std::string(padding, '\0'));
    const auto signer = RunProcess(
        {(BinDir() / "package-signer").string(), "--key",
         (BinDir().parent_path() / "keys" / "publisher.key").string(), "--cert",
         (BinDir() / "skin_anima" / "trust" / "publisher.pem").string(), unsignedFile.string(),
         target.string()});
    EXPECT_EQ(signer.exitCode, 0) << signer.err;
    fs::remove(unsignedFile);
    fs::permissions(target, fs::perms(0644));
    return target;
}

// The exit code of the prepared package started with no arguments.
int RunPrepared(const VerifiedPackage& package) {
    SpawnOptions options;
    options.hidden = true;
    options.executable = package.Executable();
    auto process = Process::Spawn({package.Path()}, options);
    if (!process) {
        ADD_FAILURE() << "not started: " << package.Executable();
        return -1;
    }
    EXPECT_TRUE(process->Wait(30000));
    return process->ExitCode().value_or(-1);
}

std::size_t EntriesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

class VerifiedPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(machine.RuntimeDir());
        fs::permissions(machine.RuntimeDir(), fs::perms(0700));
        fs::create_directories(Downloads());
    }

    fs::path Downloads() const { return machine.Root() / "Downloads"; }

    IsolatedMachine machine;
};

// The runtime folder on a 1 MiB file system, as a small memory-backed runtime folder is for a
// package of gigabytes: no copy fits, the package must start in place.
class SmallRuntimeFolderTest : public VerifiedPackageTest {
protected:
    void SetUp() override {
        VerifiedPackageTest::SetUp();
        const auto mounted =
            RunProcess({"/bin/mount", "-t", "tmpfs", "-o", "size=1m,mode=0700", "tmpfs",
                        machine.RuntimeDir().string()});
        if (mounted.exitCode != 0) {
            GTEST_SKIP() << "cannot mount a small file system here: " << mounted.err;
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            RunProcess({"/bin/umount", "-l", machine.RuntimeDir().string()});
        }
    }

    // Larger than the whole runtime folder.
    static constexpr std::size_t kPadding = 2u << 20;
    bool mounted_ = false;
};

}  // namespace

TEST_F(VerifiedPackageTest, TheHashIsCheckedOnTheCopyThatIsStarted) {
    const auto package = SignedProgram("/bin/true", 0, Downloads() / "setup.exe");
    const std::string hash = *FileSha256(package);
    const std::string other(64, 'a');
    const struct {
        const char* what;
        std::optional<std::string> expected;
        bool prepared;
        std::string failurePart;
    } cases[] = {
        {"the configuration's hash", hash, true, ""},
        {"no hash named", std::nullopt, true, ""},
        {"another hash", other, false, "SHA-256 " + hash + " differs from the configuration's " + other},
    };
    for (const auto& c : cases) {
        PackageCheck check;
        auto prepared = VerifiedPackage::Prepare(package.string(), c.expected, &check);
        EXPECT_EQ(prepared.has_value(), c.prepared) << c.what << ": " << check.failure;
        EXPECT_TRUE(Contains(check.failure, c.failurePart)) << c.what << ": " << check.failure;
        if (prepared) {
            EXPECT_FALSE(prepared->InPlace()) << c.what;
            EXPECT_TRUE(prepared->Path().starts_with(machine.RuntimeDir().string())) << c.what;
            EXPECT_EQ(check.sha256, c.expected ? hash : "") << c.what;
            EXPECT_EQ(RunPrepared(*prepared), 0) << c.what;
        }
        prepared.reset();
        EXPECT_EQ(EntriesIn(machine.RuntimeDir()), 0u) << c.what << ": a copy was left behind";
    }
}

TEST_F(SmallRuntimeFolderTest, StartsTheCheckedDescriptorAndNotWhatTheNameLaterNames) {
    const auto package = SignedProgram("/bin/true", kPadding, Downloads() / "setup.exe");
    const auto swap = SignedProgram("/bin/false", kPadding, Downloads() / "swap.exe");
    PackageCheck check;
    auto prepared = VerifiedPackage::Prepare(package.string(), *FileSha256(package), &check);
    ASSERT_TRUE(prepared) << check.failure;
    EXPECT_TRUE(prepared->InPlace());
    EXPECT_EQ(prepared->Path(), package.string());
    EXPECT_TRUE(Contains(check.where, "in place")) << check.where;
    EXPECT_EQ(EntriesIn(machine.RuntimeDir()), 0u) << "nothing is copied";
    EXPECT_NE(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::none);

    // Another package of the same publisher takes the name after the check.
    fs::rename(swap, package);
    EXPECT_EQ(RunPrepared(*prepared), 0) << "the swapped-in package ran";
}

TEST_F(SmallRuntimeFolderTest, RefusesWhatCannotStartInPlaceAndSaysWhy) {
    const auto signedPackage = SignedProgram("/bin/true", kPadding, machine.Root() / "signed.exe");
    const std::string hash = *FileSha256(signedPackage);
    const struct {
        const char* what;
        // Makes the Downloads entry `path` from the signed package.
        void (*make)(const fs::path& signedPackage, const fs::path& path);
        bool expectHash;
        std::string failurePart;
    } cases[] = {
        {"group may write it",
         [](const fs::path& from, const fs::path& path) {
             fs::copy_file(from, path);
             fs::permissions(path, fs::perms(0664));
         },
         true, "others may write to it (mode 0664)"},
        {"anyone may write it",
         [](const fs::path& from, const fs::path& path) {
             fs::copy_file(from, path);
             fs::permissions(path, fs::perms(0646));
         },
         true, "others may write to it (mode 0646)"},
        {"another user owns it",
         [](const fs::path& from, const fs::path& path) {
             fs::copy_file(from, path);
             fs::permissions(path, fs::perms(0644));
             ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         },
         true, "belongs to user 65534"},
        {"its bytes differ from the hash",
         [](const fs::path& from, const fs::path& path) {
             std::string bytes = ReadFile(from);
             bytes[bytes.size() / 3] ^= 0x01;
             WriteFile(path, bytes);
             fs::permissions(path, fs::perms(0644));
         },
         true, "differs from the configuration's"},
        {"it is a symbolic link to the package",
         [](const fs::path& from, const fs::path& path) { fs::create_symlink(from, path); }, true,
         "it is a symbolic link"},
        {"it is a FIFO",
         [](const fs::path&, const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         true, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        if (::geteuid() != 0 && Contains(c.what, "another user")) {
            continue;  // only the superuser can give a file away
        }
        const fs::path path = Downloads() / "setup.exe";
        fs::remove(path);
        c.make(signedPackage, path);
        PackageCheck check;
        const auto prepared = VerifiedPackage::Prepare(
            path.string(), c.expectHash ? std::optional(hash) : std::nullopt, &check);
        EXPECT_FALSE(prepared) << c.what;
        EXPECT_TRUE(Contains(check.failure, c.failurePart)) << c.what << ": " << check.failure;
        if (!fs::is_symlink(path) && fs::is_regular_file(path)) {
            EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none)
                << c.what << ": a refused package became executable";
        }
        EXPECT_EQ(EntriesIn(machine.RuntimeDir()), 0u) << c.what;
    }
}
