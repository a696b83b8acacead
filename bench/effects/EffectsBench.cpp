// effects-bench: for every effect id from 2 to 85 at 650 x 400 (the slideshow's size),
// 1300 x 800 (the slideshow at twice the size, on a HiDPI screen) and 1920 x 1080, the
// median time of Prepare, of Prepare and the first frame together (how long the
// transition's start waits), of ComputeFrame, and the slowest frame (each frame's best of
// the runs, so that a pause caused by another process on a shared machine does not
// count), as ratios to the 50 ms frame period the slideshow runs at. Times are the
// measuring thread's CPU time. The full-frame copy measured in the same run is printed as
// a floor: no effect that writes every pixel can beat it.
//
//   effects-bench [--repeat N] [--id N]

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "TestCard.h"
#include "effects/engine/CreateEffect.h"
#include "effects/engine/IEffect.h"
#include "effects/engine/TransitionItem.h"

namespace {

constexpr double kFramePeriodMs = 50.0;
constexpr int kMaxFrames = 2000;

// The thread's CPU time: on a machine shared with other builds, wall time would also count
// the turns of other processes while the effect waits for a core.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string ClassName(const IEffect& effect) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(effect).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(effect).name();
    std::free(name);
    return result;
}

struct Result {
    unsigned id = 0;
    std::string name;
    int frames = 0;
    double prepare = 0;  // median ms
    double start = 0;    // median ms of Prepare and the first frame
    double frame = 0;    // median ms over every frame of every run
    // Slowest frame: for each frame number the best of the runs (a frame that another
    // process interrupted in one run is measured again in the others), then the largest.
    double slowest = 0;
};

Result Measure(unsigned id, int width, int height, const std::vector<std::uint32_t>& picture,
               int repeat) {
    Result result;
    result.id = id;
    std::vector<double> prepares;
    std::vector<double> starts;
    std::vector<double> frames;
    std::vector<std::vector<double>> perFrame;
    const std::size_t bytes = picture.size() * 4;
    std::vector<std::uint32_t> buffer(picture.size());
    for (int r = 0; r < repeat; ++r) {
        std::memcpy(buffer.data(), picture.data(), bytes);
        TransitionItem item;
        item.width = width;
        item.height = height;
        item.pixels = reinterpret_cast<std::uint8_t*>(buffer.data());
        item.effectId = id;
        item.framePeriod = 50;
        item.showing = 1;
        item.finalImage.reset(new std::uint8_t[bytes]);
        std::memcpy(item.finalImage.get(), picture.data(), bytes);
        item.effect.reset(CreateEffect(id));
        if (result.name.empty())
            result.name = ClassName(*item.effect);

        auto start = CpuMs();
        item.effect->Prepare(item);
        prepares.push_back(CpuMs() - start);
        int k = 0;
        while (!item.finished && k < kMaxFrames) {
            item.frameIndex = unsigned(++k);
            start = CpuMs();
            item.effect->ComputeFrame(item);
            const double ms = CpuMs() - start;
            frames.push_back(ms);
            if (perFrame.size() < std::size_t(k))
                perFrame.emplace_back();
            perFrame[k - 1].push_back(ms);
            if (k == 1)
                starts.push_back(prepares.back() + ms);
        }
        item.effect->Release();
        result.frames = k;
    }
    result.prepare = Median(prepares);
    result.start = Median(starts);
    result.frame = Median(frames);
    for (const auto& samples : perFrame)
        result.slowest =
            std::max(result.slowest, *std::min_element(samples.begin(), samples.end()));
    return result;
}

double FrameCopyMs(int width, int height) {
    std::vector<std::uint32_t> a(std::size_t(width) * height, 0x12345678), b(a.size());
    std::vector<double> samples;
    for (int i = 0; i < 21; ++i) {
        const auto start = CpuMs();
        std::memcpy(b.data(), a.data(), a.size() * 4);
        samples.push_back(CpuMs() - start);
        a[i] = b[a.size() - 1 - i];
    }
    return Median(samples);
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    unsigned only = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--id") == 0)
            only = unsigned(std::atoi(argv[i + 1]));
    }
    struct Size {
        int width, height;
        double frameGoalMs;  // every frame; 0: no goal at this size
        double startGoalMs;  // Prepare and the first frame; 0: no goal at this size
    };
    // The first frame may wait at most one frame period where the slideshow is drawn at
    // twice the size; a frame must leave the slideshow most of its period at 1x.
    const Size sizes[] = {
        {650, 400, 5.0, 0}, {1300, 800, 0, kFramePeriodMs}, {1920, 1080, 50.0, 0}};
    constexpr int kSizes = sizeof sizes / sizeof sizes[0];
    std::vector<Result> results[kSizes];
    for (int s = 0; s < kSizes; ++s) {
        const auto picture = MakeTestCard(sizes[s].width, sizes[s].height);
        for (unsigned id = 2; id <= 85; ++id) {
            if (only && id != only)
                continue;
            results[s].push_back(Measure(id, sizes[s].width, sizes[s].height, picture, repeat));
        }
    }

    std::printf(
        "Baseline: the frame period, %.0f ms. Floor: one full-frame copy takes %.3f ms at 650x400, "
        "%.3f ms at 1300x800, %.3f ms at 1920x1080.\n",
        kFramePeriodMs, FrameCopyMs(650, 400), FrameCopyMs(1300, 800), FrameCopyMs(1920, 1080));
    std::printf(
        "Show direction, %d runs, thread CPU time in ms. prepare, start (prepare + first frame), "
        "frame:\nmedians; slowest: the slowest frame, each frame's best of the runs; ratios = "
        "start / %.0f ms,\nslowest / %.0f ms. '!' marks a miss of the goal at that size.\n",
        repeat, kFramePeriodMs, kFramePeriodMs);
    auto mark = [](double ms, double goal) { return goal > 0 && ms > goal ? "!" : " "; };
    for (int s = 0; s < kSizes; ++s) {
        const Size& size = sizes[s];
        std::printf("\n%dx%d", size.width, size.height);
        if (size.frameGoalMs > 0)
            std::printf(" (goal: every frame under %.0f ms)", size.frameGoalMs);
        if (size.startGoalMs > 0)
            std::printf(" (goal: prepare + first frame under %.0f ms)", size.startGoalMs);
        std::printf("\n%-3s %-23s %6s %8s %8s %6s %8s %8s %6s\n", "id", "class", "frames",
                    "prepare", "start", "ratio", "frame", "slowest", "ratio");
        for (const Result& r : results[s])
            std::printf("%-3u %-23s %6d %8.3f %8.3f %6.3f%s%8.3f %8.3f %6.3f%s\n", r.id,
                        r.name.c_str(), r.frames, r.prepare, r.start, r.start / kFramePeriodMs,
                        mark(r.start, size.startGoalMs), r.frame, r.slowest,
                        r.slowest / kFramePeriodMs, mark(r.slowest, size.frameGoalMs));
    }
    for (int s = 0; s < kSizes; ++s) {
        const Size& size = sizes[s];
        auto sorted = results[s];
        std::sort(sorted.begin(), sorted.end(),
                  [](const Result& x, const Result& y) { return x.slowest > y.slowest; });
        std::printf("\nSlowest five frames at %dx%d:\n", size.width, size.height);
        for (std::size_t i = 0; i < std::min<std::size_t>(5, sorted.size()); ++i)
            std::printf(
                "  id %-3u %-23s slowest frame %7.3f ms (%.3f of the period)%s median %7.3f ms\n",
                sorted[i].id, sorted[i].name.c_str(), sorted[i].slowest,
                sorted[i].slowest / kFramePeriodMs, mark(sorted[i].slowest, size.frameGoalMs),
                sorted[i].frame);
        std::sort(sorted.begin(), sorted.end(),
                  [](const Result& x, const Result& y) { return x.start > y.start; });
        std::printf("Slowest three starts at %dx%d:\n", size.width, size.height);
        for (std::size_t i = 0; i < std::min<std::size_t>(3, sorted.size()); ++i)
            std::printf(
                "  id %-3u %-23s prepare + first frame %7.3f ms (%.3f of the period)%s prepare "
                "%7.3f ms\n",
                sorted[i].id, sorted[i].name.c_str(), sorted[i].start,
                sorted[i].start / kFramePeriodMs, mark(sorted[i].start, size.startGoalMs),
                sorted[i].prepare);
    }
    return 0;
}
