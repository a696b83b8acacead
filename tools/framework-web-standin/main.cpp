// Stands in for the framework's web installer: the other side of the chainer protocol.
//
//   framework-web-standin [/q] [/verysilent] [/norestart] /pipe SECTION
//
// Opens the section, takes the event name from the record, reports download and then
// install progress (each change under the record mutex, followed by the update event),
// asks the files-in-use question once between the phases and waits for the answer, sets
// its results and both finished flags, and records the framework release in the registry.
//
// Environment (tests and demos):
//   VCX_STANDIN_FRAMEWORK_STEP_MS   pause after each report (default 120)
//   VCX_STANDIN_FRAMEWORK_PROGRESS  "d:i,d:i,..." progress pairs instead of the built-in run
//   VCX_STANDIN_FRAMEWORK_MESSAGE   the question's code (default 0x1070001; 0: none)
//   VCX_STANDIN_FRAMEWORK_RESULT    the install result to report (default 0)
//   VCX_STANDIN_FRAMEWORK_MODE      "exit-early": ends after the first report, results
//                                   pending; "die-holding-mutex": dies holding the mutex
//   VCX_STANDIN_FRAMEWORK_REPORT    a file that receives what happened, one line an event
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "installers/ChainerRecord.h"
#include "platform/NamedEvent.h"
#include "platform/Registry.h"
#include "platform/RobustMutex.h"
#include "platform/SharedSection.h"

using namespace ChainerSample;

namespace {

constexpr std::uint32_t kRecordedRelease = 528040;

std::string Env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

long EnvNumber(const char* name, long fallback) {
    const std::string text = Env(name);
    return text.empty() ? fallback : std::strtol(text.c_str(), nullptr, 0);
}

void Note(const std::string& line) {
    const std::string path = Env("VCX_STANDIN_FRAMEWORK_REPORT");
    if (!path.empty()) {
        std::ofstream(path, std::ios::app) << line << '\n';
    }
}

std::vector<std::pair<int, int>> ProgressPlan() {
    std::vector<std::pair<int, int>> plan;
    const std::string text = Env("VCX_STANDIN_FRAMEWORK_PROGRESS");
    if (text.empty()) {
        for (int step = 1; step <= 8; ++step) {
            plan.emplace_back(step * 255 / 8, 0);
        }
        for (int step = 1; step <= 8; ++step) {
            plan.emplace_back(255, step * 255 / 8);
        }
        return plan;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string pair = text.substr(pos, end - pos);
        const std::size_t colon = pair.find(':');
        if (colon != std::string::npos) {
            plan.emplace_back(std::atoi(pair.c_str()), std::atoi(pair.c_str() + colon + 1));
        }
        pos = end + 1;
    }
    return plan;
}

struct Peer {
    platform::SharedSection section;
    platform::SectionView view;
    platform::NamedEvent update;
    platform::NamedEvent response;
    platform::RobustMutex mutex;

    ChainerRecord* Record() const { return static_cast<ChainerRecord*>(view.Data()); }

    template <typename Change>
    void Write(Change change) {
        mutex.Lock();
        change(*Record());
        mutex.Unlock();
        update.Set();
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string sectionName;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/pipe") == 0 && i + 1 < argc) {
            sectionName = argv[++i];
        }
    }
    if (sectionName.empty()) {
        std::fprintf(stderr, "framework-web-standin: no /pipe section\n");
        return 2;
    }
    Peer peer;
    peer.section = platform::SharedSection::Open(sectionName);
    peer.view = platform::SectionView(peer.section);
    if (peer.view.Size() < offsetof(ChainerRecord, messageData)) {
        std::fprintf(stderr, "framework-web-standin: no usable section %s\n", sectionName.c_str());
        return 3;
    }
    const std::string eventName = ReadRecordEventName(peer.view.Data(), peer.view.Size());
    peer.update = platform::NamedEvent::Open(eventName);
    peer.response = platform::NamedEvent::Open(eventName + "_send");
    peer.mutex = platform::RobustMutex::Open(eventName + "_mutex");
    if (eventName.empty() || !peer.update.Valid() || !peer.response.Valid() ||
        !peer.mutex.Valid()) {
        std::fprintf(stderr, "framework-web-standin: no objects for event %s\n", eventName.c_str());
        return 4;
    }
    Note("started " + sectionName + " " + eventName);

    const auto step = std::chrono::milliseconds(EnvNumber("VCX_STANDIN_FRAMEWORK_STEP_MS", 120));
    const std::string mode = Env("VCX_STANDIN_FRAMEWORK_MODE");
    const auto messageCode =
        static_cast<std::uint32_t>(EnvNumber("VCX_STANDIN_FRAMEWORK_MESSAGE", kMessageFilesInUse));
    bool asked = messageCode == 0;

    for (const auto& [download, install] : ProgressPlan()) {
        if (!asked && install > 0) {
            // Between the phases: the question, with the name of a program as its data.
            static const char16_t kHolder[] = u"Veltrano Corvexa";
            peer.Write([&](ChainerRecord& record) {
                std::memcpy(record.messageData, kHolder, sizeof(kHolder));
                record.messageDataLength = sizeof(kHolder);
                record.messageCode = messageCode;
            });
            const bool signalled = peer.response.Wait(10000);
            peer.mutex.Lock();
            const std::uint32_t answer = peer.Record()->messageResponse;
            const std::uint32_t left = peer.Record()->messageCode;
            peer.mutex.Unlock();
            Note("answer " + std::to_string(answer) + " signalled " + std::to_string(signalled) +
                 " cleared " + std::to_string(left == 0));
            asked = true;
        }
        peer.Write([&](ChainerRecord& record) {
            record.downloadProgress = static_cast<std::uint8_t>(download);
            record.installProgress = static_cast<std::uint8_t>(install);
            if (download >= 255) {
                record.downloadResult = S_OK;
                record.downloadFinished = 1;
            }
        });
        Note("progress " + std::to_string(download) + " " + std::to_string(install));
        std::this_thread::sleep_for(step);
        if (mode == "exit-early") {
            Note("exit-early");
            return 5;
        }
        if (mode == "die-holding-mutex") {
            peer.mutex.Lock();
            Note("dying");
            ::kill(::getpid(), SIGKILL);
        }
    }

    const auto result = static_cast<HRESULT>(EnvNumber("VCX_STANDIN_FRAMEWORK_RESULT", 0));
    if (result == S_OK) {
        auto key = platform::RegistryKey::Create(
            platform::RegistryHive::LocalMachine,
            "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full");
        if (key) {
            key->Set("Release", platform::RegistryValue::Dword(kRecordedRelease));
            key->Set("Install", platform::RegistryValue::Dword(1));
        }
    }
    peer.Write([&](ChainerRecord& record) {
        record.downloadResult = S_OK;
        record.installResult = result;
        record.downloadProgress = 255;
        record.installProgress = 255;
        record.downloadFinished = 1;
        record.installFinished = 1;
    });
    Note("finished " + std::to_string(result));
    return 0;
}
