/*
 * Decides, for each package an installation needs, whether a file already on disk can be used
 * instead of a download, and supplies the package list when only a layout is at hand. The
 * constructor loads the configured layout once and, when the configuration server gave nothing,
 * fills config_ from the layout's index so that choosing can go on. PreferLayoutAddress sends an
 * https download to the layout's copy when the versions agree. Find tries the layout folder
 * through FromLayout, then the program's folder, then the Downloads path, and stops at the first
 * verified file. Every check goes through Candidate, which opens a file once and reads size, hash
 * and signature from that one descriptor.
 */
#include "workflow/LocalPackages.h"

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/TextConversion.h"
#include "download/RemoteProbe.h"
#include "platform/FileDescriptors.h"
#include "platform/FileSha256.h"
#include "platform/Folders.h"
#include "platform/SignatureVerifier.h"

namespace {

// What one open of a candidate file tells: everything is read through that descriptor.
class Candidate {
public:
    // Opening once and reading everything through fd_ makes size, hash and signature all describe
    // the same opened file.
    explicit Candidate(const std::string& path)
        : fd_(platform::OpenRegularFileForReading(path)) {
        std::uint64_t device = 0, inode = 0;
        // A failed open or a file that is not regular leaves regular_ false, so Present() is false
        // and Size() stays 0.
        regular_ = fd_.Valid() && platform::RegularFileOf(fd_.Get(), size_, device, inode);
    }
    bool Present() const { return regular_; }
    std::uint64_t Size() const { return size_; }
    // Hashed lazily and at most once: the first call reads the file and later calls return the
    // stored value. A failed hash is stored as an empty string and is not tried again.
    const std::string& Sha256() {
        if (!hashed_) {
            hashed_ = true;
            sha256_ = platform::DescriptorSha256(fd_.Get()).value_or("");
        }
        return sha256_;
    }
    // Unlike Sha256, each call verifies again against the default trust folder.
    platform::SignatureStatus Signature() const {
        return platform::VerifyPackageDescriptor(fd_.Get(), platform::DefaultTrustFolder());
    }

private:
    platform::UniqueFd fd_;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    bool hashed_ = false;
    std::string sha256_;
};

// Writes under the package category, with the file name made printable before it reaches the log.
void Log(const std::wstring& fileName, const std::string& text) {
    installer_log::Write("package", installer_log::Printable(ToUtf8(fileName)) + ": " + text);
}

// The rule for a file the user put down by hand: the configuration's hash when it names one,
// else the probed size and a signature of a trusted publisher. "" when it may be used, else why
// not.
std::string CheckByConfiguration(Candidate& file, const RemoteFileInfo& remote) {
    // A pinned hash decides alone: when the configuration names one, size and signature are not
    // looked at.
    if (remote.sha256) {
        return file.Sha256() == *remote.sha256 ? "" : "its SHA-256 differs from the configuration's";
    }
    // Without a pin, an unknown offered size (0) refuses every file, because the size is then the
    // only thing left to compare.
    if (remote.size == 0 || file.Size() != remote.size) {
        return "its size is not the size offered";
    }
    // Reached only when the file's size equals the offered size.
    const platform::SignatureStatus signature = file.Signature();
    return signature == platform::SignatureStatus::Valid
               ? ""
               : std::string("its signature: ") + platform::DescribeSignatureStatus(signature);
}

}  // namespace

// fetched_ records whether a configuration arrived before config_ is copied from it. The layout
// adds its packages to config_ only when none arrived.
LocalPackages::LocalPackages(const ConfigResult& fetched, const TransferOptions& options)
    : fetched_(!fetched.empty()), options_(options), config_(fetched) {
    const PackageSourceSetting source = ConfiguredPackageSource();
    // With no layout configured, config_ stays the fetched one and every layout method finds
    // layout_ empty.
    if (source.Empty()) {
        return;
    }
    std::string why;
    layout_ = LoadLayout(source, options_, &why);
    if (!layout_) {
        installer_log::Write("layout", "not used (" + source.origin + "): " + why);
        // A broken layout matters only without a fetched configuration: Config() is then empty,
        // and this reason says why.
        if (!fetched_) {
            noConfigReason_ = "the configuration server cannot be reached and the layout is "
                              "unusable: " + why;
        }
        return;
    }
    installer_log::Write("layout", LayoutName() + " (" + source.origin + "), " +
                                       std::to_string(layout_->index.packages.size()) +
                                       " package(s)");
    // With a fetched configuration the layout is consulted per package (PreferLayoutAddress,
    // FromLayout) and adds nothing to config_.
    if (fetched_) {
        return;
    }
    // Without the configuration server the layout names the packages. A folder layout is
    // installed from as it is; an https one is downloaded from.
    onlyFromLayout_ = !source.IsHttps();
    for (const LayoutPackage& package : layout_->index.packages) {
        RemoteFileInfo remote;
        std::string address = package.address;
        // Each https entry is probed now, so its size and time come from the server. An entry
        // whose probe gives size 0 is later refused by the choice.
        if (source.IsHttps()) {
            address = layout_->PackageLocation(package);
            remote = ProbeRemote(address, options_);
        } else {
            remote.size = package.size;
            remote.time = package.time;
            // A folder entry without its own address is keyed by its location in the layout.
            if (address.empty()) {
                address = layout_->PackageLocation(package);
            }
        }
        // The hash from layout.ini is pinned in either case, so a download or a found file is
        // checked against it.
        remote.sha256 = package.sha256;
        config_.emplace(address, remote);
    }
}

std::string LocalPackages::LayoutName() const {
    if (!layout_) {
        return "no layout";
    }
    // https locations go through LoggableUrl because addresses may carry credentials; folder paths
    // are only made printable.
    return "the layout in " + (layout_->source.IsHttps()
                                   ? installer_log::LoggableUrl(layout_->source.location)
                                   : installer_log::Printable(layout_->source.location));
}

// Each early return leaves address and remote as the configuration gave them. They change only at
// the end, once every check has passed.
void LocalPackages::PreferLayoutAddress(const std::wstring& fileName, std::string& address,
                                        RemoteFileInfo& remote) const {
    // A folder layout is never downloaded from: FromLayout uses its files in place.
    if (!layout_ || !layout_->source.IsHttps()) {
        return;
    }
    const LayoutPackage* entry = layout_->index.Find(ToUtf8(fileName));
    if (!entry) {
        Log(fileName, "not in " + LayoutName() + "; downloaded from its address");
        return;
    }
    const std::string location = layout_->PackageLocation(*entry);
    const auto& hash = remote.sha256;
    // A pinned hash that differs from the one in layout.ini means another version. Without a pin
    // this check is skipped and only the size below is compared.
    if (hash && *hash != entry->sha256) {
        Log(fileName, LayoutName() + " holds another version (SHA-256) than the configuration "
                                     "names; downloaded from its address");
        return;
    }
    if (location == address) {
        return;  // the configuration came from this layout and carries its pins
    }
    // An unknown configured size (0) does not block the layout, but a known one must equal the
    // size in layout.ini. For example, 1000 offered against 1200 listed keeps the original
    // address.
    if (remote.size != 0 && remote.size != entry->size) {
        Log(fileName, LayoutName() + " holds another version (size) than the configuration "
                                     "names; downloaded from its address");
        return;
    }
    // The layout's server must itself answer with the listed size; any other probed size falls
    // back to the configuration's address.
    const RemoteFileInfo probed = ProbeRemote(location, options_);
    if (probed.size != entry->size) {
        Log(fileName, installer_log::LoggableUrl(location) + " answers with " +
                          std::to_string(probed.size) + " bytes, layout.ini names " +
                          std::to_string(entry->size) + "; downloaded from its address");
        return;
    }
    Log(fileName, "downloaded from " + LayoutName());
    address = location;
    // remote becomes the layout's probe result, pinned to the hash in layout.ini, so the joined
    // download is checked against the layout's copy.
    remote = probed;
    remote.sha256 = entry->sha256;
}

bool LocalPackages::FromLayout(PackageSpec& package, std::string& refusal) const {
    // Only a folder layout is read here. For an https one this returns false with refusal
    // untouched, and Find looks elsewhere.
    if (!layout_ || layout_->source.IsHttps()) {
        return false;
    }
    const std::wstring& fileName = package.fileName;
    const RemoteFileInfo& remote = package.remote;
    const LayoutPackage* entry = layout_->index.Find(ToUtf8(fileName));
    if (!entry) {
        refusal = "it is not in " + LayoutName();
        return false;
    }
    const std::string path = layout_->PackageLocation(*entry);
    Candidate file(path);
    const auto& hash = remote.sha256;
    // The checks run in order and the first failure sets refusal: the file against layout.ini,
    // then layout.ini against a fetched configuration, then the signature.
    if (!file.Present()) {
        refusal = "it is missing from " + LayoutName() + " or not a regular file";
    } else if (file.Size() != entry->size) {
        refusal = "its size in " + LayoutName() + " is " + std::to_string(file.Size()) +
                  " bytes, layout.ini names " + std::to_string(entry->size);
    } else if (file.Sha256() != entry->sha256) {
        refusal = "its SHA-256 in " + LayoutName() + " is " + file.Sha256() +
                  ", layout.ini names " + entry->sha256;
    } else if (fetched_ && hash && *hash != entry->sha256) {
        refusal = LayoutName() + " holds another version than the configuration names (SHA-256)";
    } else if (fetched_ && remote.size != entry->size) {
        refusal = LayoutName() + " holds another version than the configuration names (size)";
    } else if (const auto signature = file.Signature();
               signature != platform::SignatureStatus::Valid) {
        refusal = std::string("its signature in ") + LayoutName() + ": " +
                  platform::DescribeSignatureStatus(signature);
    } else {
        // The installer checks the bytes it starts against this hash once more.
        package.remote.sha256 = entry->sha256;
        package.path = FromUtf8(path);
        Log(fileName, "from " + LayoutName() + " (" + std::to_string(entry->size) +
                          " bytes, SHA-256 " + entry->sha256 + ", signature valid)");
        return true;
    }
    // Every refusal reaches the log as well as the caller.
    Log(fileName, "refused from " + LayoutName() + ": " + refusal);
    return false;
}

bool LocalPackages::Find(PackageSpec& package, std::string& refusal) const {
    // The layout is tried first. If it refuses, the other places are still tried, and refusal
    // keeps the layout's cause for the caller.
    if (FromLayout(package, refusal)) {
        return true;
    }
    const std::wstring& fileName = package.fileName;
    const RemoteFileInfo& remote = package.remote;
    // Beside the program: unless the layout is that folder and just refused it.
    const std::string programFolder = platform::ExecutableFolder();
    // When the program folder cannot be determined (empty), this place is skipped.
    if (!programFolder.empty() && !(layout_ && layout_->source.location == programFolder)) {
        // The file name is appended directly to the folder, so this relies on the folder string
        // ending in a separator.
        const std::string path = programFolder + ToUtf8(fileName);
        Candidate file(path);
        if (file.Present()) {
            const std::string why = CheckByConfiguration(file, remote);
            if (why.empty()) {
                Log(fileName, "from beside the program, " + installer_log::Printable(path));
                package.path = FromUtf8(path);
                return true;
            }
            Log(fileName, "the copy beside the program is not used: " + why);
        }
    }
    // In Downloads: an earlier download (size and time) whose hash, when pinned, matches; or
    // a complete file the user put there.
    const std::string path = ToUtf8(package.path);
    // package.path is still the Downloads path the choice assigned, because the earlier places
    // change it only when they succeed.
    Candidate file(path);
    if (!file.Present()) {
        return false;
    }
    // First comes an earlier download, judged by IsCompleteFile against the probed size and time.
    // A pinned hash must also match; without a pin, size and time suffice.
    if (IsCompleteFile(package.path, remote.size, remote.time) &&
        (!remote.sha256 || file.Sha256() == *remote.sha256)) {
        Log(fileName, "reused from Downloads, " + installer_log::Printable(path));
        return true;
    }
    // Otherwise a file of the offered size is treated like a hand-placed one. Any other size
    // returns false, and the package is downloaded.
    if (file.Size() == remote.size) {
        const std::string why = CheckByConfiguration(file, remote);
        if (why.empty()) {
            Log(fileName, "complete in Downloads, " + installer_log::Printable(path));
            return true;
        }
        Log(fileName, "the copy in Downloads is not used: " + why);
    }
    return false;
}
