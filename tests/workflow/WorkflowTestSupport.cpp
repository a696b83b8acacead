#include "WorkflowTestSupport.h"

#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "download/TransferOptions.h"

namespace workflow_tests {

using testing_support::BinDir;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

namespace {

constexpr const char* kConfigIni =
    "[Config]\n"
    "install_software_defaultdir_name=/VeltranoCorvexa\n"
    "install_software_defaultexe_name=/Veltrano Corvexa\n"
    "install_netframe=0\n"
    "insatll_software_name=corvexa-setup\n"
    "install_netframe_name=framework-web-installer\n"
    "corvexa-setup.exe=CConfigOLInteract\n"
    "framework-web-installer.exe=CCInnosetupOLInteract,Framework\n";

// The product bundle before signing: the stand-in program, the payload, its length (8
// bytes, little-endian) and an 8-byte tag. Padding before the payload changes nothing the
// stand-in reads.
std::string PaddedBundle(std::uint64_t padding) {
    std::string bundle = ReadFile(BinDir().parent_path() / "packages" / "corvexa-setup.unsigned");
    std::uint64_t payload = 0;
    for (int i = 7; i >= 0; --i) {
        payload = (payload << 8) |
                  static_cast<unsigned char>(bundle[bundle.size() - 16 + static_cast<size_t>(i)]);
    }
    bundle.insert(bundle.size() - 16 - payload, padding, '\0');
    return bundle;
}

}  // namespace

std::string RemoteIni(const std::string& product, const std::string& framework,
                      const std::string& offline) {
    std::string text = "[VeltranoCorvexa]\nDownLoadUrl=" + offline + "\n";
    if (!framework.empty()) {
        text += "FrameworkUrl=" + framework + "\n";
    }
    if (!product.empty()) {
        text += "CheckUpdateDownLoadUrl=" + product + "\n";
    }
    return text;
}

std::filesystem::path ServePackage(const std::string& name, const std::filesystem::path& folder,
                                   std::uint64_t size) {
    std::filesystem::create_directories(folder);
    const auto target = folder / name;
    if (size == 0) {
        std::filesystem::copy_file(BinDir() / "packages" / name, target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    // The signature's length varies by a byte or two: sign until the total comes out right.
    const auto unsignedFile = folder / (name + ".unsigned");
    const std::uint64_t bundleSize = PaddedBundle(0).size();
    std::uint64_t padding = size > bundleSize + 2048 ? size - bundleSize - 2048 : 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        WriteFile(unsignedFile, PaddedBundle(padding));
        const auto signer =
            RunProcess({(BinDir() / "package-signer").string(), "--key",
                        (BinDir().parent_path() / "keys" / "publisher.key").string(), "--cert",
                        (BinDir() / "skin_anima" / "trust" / "publisher.pem").string(),
                        unsignedFile.string(), target.string()});
        EXPECT_EQ(signer.exitCode, 0) << signer.err;
        const std::uint64_t signedSize = std::filesystem::file_size(target);
        if (signedSize == size) {
            std::filesystem::remove(unsignedFile);
            return target;
        }
        padding = padding + size - signedSize;
    }
    ADD_FAILURE() << "could not sign a package of exactly " << size << " bytes";
    return target;
}

std::filesystem::path InstallationFixture::WriteInstallerConfig(const std::string& configHost,
                                                                const std::string& caBundle) {
    const auto config = machine.Root() / "vcx-install" / "Config.ini";
    WriteFile(config, "[Config]\nconfig_host=" + configHost + "\nca_bundle=" + caBundle +
                          "\n"
                          "install_software_defaultdir_name=/VeltranoCorvexa\n"
                          "install_software_defaultexe_name=/Veltrano Corvexa\n"
                          "insatll_software_name=corvexa-setup\n"
                          "install_netframe_name=framework-web-installer\n"
                          "corvexa-setup.exe=CConfigOLInteract\n"
                          "framework-web-installer.exe=CCInnosetupOLInteract,Framework\n");
    return config;
}

void InstallationFixture::SetUp() {
    home = std::make_unique<testing_support::ScopedEnv>("HOME", (machine.Root() / "home").string());
    programs = std::make_unique<testing_support::ScopedEnv>("ProgramW6432",
                                                            (machine.Root() / "programs").string());
    std::filesystem::create_directories(Downloads());
    caFile = testing_support::MakeTestCertificates(Certificates());

    DestroyInstallPublic();
    const auto exeFolder = machine.Root() / "installer";
    WriteFile(exeFolder / "skin_anima" / "Config.ini", kConfigIni);
    CInstallPublic* state = GetInstallPublic();
    state->LoadConfig(FromUtf8(exeFolder.string() + "/"));
    state->SetInstallPath(state->GetDefaultBaseDir() + state->GetDefaultDirName());

    transfer.caFile = caFile.string();
    transfer.retryPause = std::chrono::milliseconds(50);
    transfer.loopPause = std::chrono::milliseconds(10);
}

void InstallationFixture::TearDown() {
    DestroyInstallPublic();
}

std::string InstallationFixture::Url(const std::string& path) {
    if (!server) {
        std::filesystem::create_directories(Served());
        // A per-connection cap keeps the 100 MiB product downloading for more than a second on
        // an idle machine, so the run's progress ticks can be observed.
        server = testing_support::HttpsTestServer::StartNginx(Served(), {"30m", Certificates()});
    }
    return server->Url(path);
}

std::filesystem::path InstallationFixture::InstalledProgram() const {
    const CInstallPublic* state = GetInstallPublic();
    return ToUtf8(state->GetInstallPath() + state->GetProductExeName());
}

void InstallationFixture::WriteRemoteIni(const std::string& text) {
    WriteFile(Served() / "app_config" / "vcx" / "cx-update-checking.ini", text);
}

void InstallationFixture::ServeBothPackages(std::uint64_t productSize) {
    ServePackage(kProductPackage, Served(), productSize);
    ServePackage(kFrameworkPackage, Served());
    WriteRemoteIni(RemoteIni(Url("/" + std::string(kProductPackage)),
                             Url("/" + std::string(kFrameworkPackage))));
}

CMsgManager::ProgressHandler EventLog::OnProgress() {
    return [this](const _tagDownloadInfo& record) {
        std::lock_guard lock(mutex);
        progress.push_back({record, std::chrono::steady_clock::now()});
    };
}

CMsgManager::StageHandler EventLog::OnStage() {
    return [this](const PackageFileMap& files, const E_MSG_STEP& step) {
        std::lock_guard lock(mutex);
        stages.push_back(step);
        if (step == MSG_STEP_DOWNLOAD) {
            downloaded = files;
        }
        changed.notify_all();
    };
}

CMsgManager::FailureHandler EventLog::OnFailure() {
    return [this](const std::int32_t& code, const E_MSG_STEP&) {
        std::lock_guard lock(mutex);
        failures.push_back(code);
        changed.notify_all();
    };
}

bool EventLog::WaitUntil(std::chrono::seconds limit, const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, done);
}

bool EventLog::WaitForStage(E_MSG_STEP step, std::chrono::seconds limit) {
    return WaitUntil(limit, [&] { return std::ranges::find(stages, step) != stages.end(); });
}

bool EventLog::WaitForFailure(std::chrono::seconds limit, std::size_t count) {
    return WaitUntil(limit, [&] { return failures.size() >= count; });
}

bool EventLog::WaitForEnd(std::chrono::seconds limit) {
    return WaitUntil(limit, [&] {
        return std::ranges::find(stages, MSG_STEP_INSTALL_OK) != stages.end() ||
               std::ranges::find(stages, MSG_STEP_INSTALL_FAIL) != stages.end();
    });
}

std::vector<E_MSG_STEP> EventLog::Stages() const {
    std::lock_guard lock(mutex);
    return stages;
}

std::vector<std::int32_t> EventLog::Failures() const {
    std::lock_guard lock(mutex);
    return failures;
}

std::vector<EventLog::Progress> EventLog::ProgressRecords() const {
    std::lock_guard lock(mutex);
    return progress;
}

PackageFileMap EventLog::DownloadedPackages() const {
    std::lock_guard lock(mutex);
    return downloaded;
}

}  // namespace workflow_tests
