// effect-preview: runs transitions through the real engine and writes, for each effect id,
// a contact sheet of every frame (effect-NN.png) and an animation (effect-NN.apng).
//
//   effect-preview --id 2..85|all [--size 650x400] [--input picture.png] [--out folder]
//                  [--hide] [--columns 6] [--thumb 216]

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "ApngWriter.h"
#include "ContactSheet.h"
#include "TestCard.h"
#include "effects/engine/CWndEffect.h"
#include "effects/engine/CreateEffect.h"
#include "effects/engine/IEffect.h"

namespace {

constexpr unsigned kFramePeriod = 50;

struct Options {
    unsigned firstId = 0;
    unsigned lastId = 0;
    int width = 650;
    int height = 400;
    std::string input;
    std::string out = ".";
    bool hide = false;
    int columns = 6;
    int thumb = 216;
};

// Keeps a copy of the buffer after every pass. The engine runs on a clock that advances
// one frame period per pass, so every pass computes exactly one frame.
class FrameRecorder : public IUIEffectCallBack {
public:
    FrameRecorder(const std::uint8_t* buffer, int width, int height)
        : buffer_(buffer), count_(std::size_t(width) * height) {}
    void EffectStarted(void*, unsigned) override {}
    void EffectFinished(void*, unsigned) override {}
    void FrameReady() override {
        PreviewFrame frame;
        frame.index = unsigned(frames.size() + 1);
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(buffer_);
        frame.pixels.assign(pixels, pixels + count_);
        frames.push_back(std::move(frame));
    }

    std::vector<PreviewFrame> frames;

private:
    const std::uint8_t* buffer_;
    std::size_t count_;
};

std::string ClassName(unsigned id) {
    std::unique_ptr<IEffect> effect(CreateEffect(id));
    if (!effect)
        return "?";
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*effect).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(*effect).name();
    std::free(name);
    return result;
}

bool Preview(unsigned id, const Options& options, const std::vector<std::uint32_t>& picture) {
    std::vector<std::uint32_t> buffer(picture);
    std::uint64_t now = 0;
    CWndEffect engine({[&now] { return now; }, [&now](unsigned) { now += kFramePeriod; }},
                      [](unsigned effectId) { return CreateEffect(effectId); });
    TransitionParams params;
    params.key = &buffer;
    params.width = options.width;
    params.height = options.height;
    params.pixels = reinterpret_cast<std::uint8_t*>(buffer.data());
    params.effectId = id;
    params.framePeriod = kFramePeriod;
    params.showing = options.hide ? 0 : 1;
    if (!engine.AddTransition(params)) {
        std::fprintf(stderr, "effect %u: refused\n", id);
        return false;
    }
    FrameRecorder recorder(params.pixels, options.width, options.height);
    engine.RunTransitions(&recorder, 0);

    char stem[64];
    std::snprintf(stem, sizeof stem, "effect-%02u", id);
    const std::filesystem::path folder(options.out);
    const std::string title = "id " + std::to_string(id) + "  " + ClassName(id) + "  " +
                              std::to_string(options.width) + "x" + std::to_string(options.height) +
                              "  " + (options.hide ? "hide" : "show") + "  " +
                              std::to_string(recorder.frames.size()) + " frames";
    bool ok =
        WriteContactSheet((folder / (std::string(stem) + ".png")).string(), title, recorder.frames,
                          options.width, options.height, options.columns, options.thumb);
    CApngWriter animation(options.width, options.height);
    for (std::size_t i = 0; i < recorder.frames.size(); ++i) {
        auto composed =
            ComposeOverBoard(recorder.frames[i].pixels.data(), options.width, options.height);
        animation.AddFrame(composed.data(), i + 1 == recorder.frames.size() ? 1000 : kFramePeriod);
    }
    ok = animation.Save((folder / (std::string(stem) + ".apng")).string()) && ok;
    std::printf("%s: %s\n", stem, title.c_str());
    return ok;
}

bool ParseSize(const std::string& text, int& width, int& height) {
    return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
           width <= 8192 && height <= 8192;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: effect-preview --id 2..85|all [--size WxH] [--input picture.png] [--out folder]\n"
        "                      [--hide] [--columns N] [--thumb pixels]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--id" && hasValue) {
            const std::string value = argv[++i];
            if (value == "all") {
                options.firstId = 2;
                options.lastId = 85;
            } else {
                options.firstId = options.lastId =
                    unsigned(std::strtoul(value.c_str(), nullptr, 10));
            }
        } else if (arg == "--size" && hasValue) {
            if (!ParseSize(argv[++i], options.width, options.height))
                return Usage();
        } else if (arg == "--input" && hasValue) {
            options.input = argv[++i];
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--hide") {
            options.hide = true;
        } else if (arg == "--columns" && hasValue) {
            options.columns = std::atoi(argv[++i]);
        } else if (arg == "--thumb" && hasValue) {
            options.thumb = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (options.firstId < 2 || options.lastId > 85 || options.columns < 1 || options.thumb < 16)
        return Usage();

    const auto picture = options.input.empty()
                             ? MakeTestCard(options.width, options.height)
                             : LoadPicture(options.input, options.width, options.height);
    if (picture.empty()) {
        std::fprintf(stderr, "cannot read %s\n", options.input.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(options.out, error);
    bool ok = true;
    for (unsigned id = options.firstId; id <= options.lastId; ++id)
        ok = Preview(id, options, picture) && ok;
    return ok ? 0 : 1;
}
