#include "TransitionRunner.h"

#include <algorithm>

#include "effects/engine/CWndEffect.h"
#include "effects/engine/CreateEffect.h"

namespace {

constexpr unsigned kPeriod = 50;

class Recorder : public IUIEffectCallBack {
public:
    Recorder(CWndEffect& engine, const std::uint32_t* buffer, std::size_t count, TransitionRun& run,
             bool keepAll, int maxFrames, const FrameVisitor& visit)
        : engine_(engine),
          buffer_(buffer),
          count_(count),
          run_(run),
          keepAll_(keepAll),
          maxFrames_(maxFrames),
          visit_(visit) {}
    void EffectStarted(void*, unsigned) override {}
    void EffectFinished(void*, unsigned) override { run_.finished = true; }
    void FrameReady() override {
        ++run_.frames;
        if (keepAll_)
            run_.all.emplace_back(buffer_, buffer_ + count_);
        if (visit_)
            visit_(run_.frames, buffer_);
        if (run_.frames >= maxFrames_)
            engine_.ClearTransitions();
    }

private:
    CWndEffect& engine_;
    const std::uint32_t* buffer_;
    std::size_t count_;
    TransitionRun& run_;
    bool keepAll_;
    int maxFrames_;
    const FrameVisitor& visit_;
};

}  // namespace

TransitionRun RunTransition(unsigned effectId, int width, int height, const Picture& picture,
                            bool showing, bool keepAll, int maxFrames, const FrameVisitor& visit) {
    TransitionRun run;
    Picture buffer(picture);
    std::uint64_t now = 0;
    CWndEffect engine({[&now] { return now; }, [&now](unsigned) { now += kPeriod; }},
                      [](unsigned id) { return CreateEffect(id); });
    TransitionParams params;
    params.key = &buffer;
    params.width = width;
    params.height = height;
    params.pixels = reinterpret_cast<std::uint8_t*>(buffer.data());
    params.effectId = effectId;
    params.framePeriod = kPeriod;
    params.showing = showing ? 1 : 0;
    run.registered = engine.AddTransition(params) == 1;
    if (!run.registered)
        return run;
    Recorder recorder(engine, buffer.data(), buffer.size(), run, keepAll, maxFrames, visit);
    engine.RunTransitions(&recorder, 0);
    run.last = buffer;
    return run;
}

Picture TestPicture(int width, int height) {
    // Smooth colour ramps with a light grid every 16 pixels; drawn without fonts, so the
    // tests hold no font library state that a leak checker would report.
    Picture picture(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t blue = 40 + 200u * x / std::max(width, 1);
            const std::uint32_t green = 40 + 200u * y / std::max(height, 1);
            const std::uint32_t red = (x % 16 == 0 || y % 16 == 0) ? 250 : 60 + (x + 2 * y) % 97;
            picture[std::size_t(y) * width + x] = 0xff000000u | red << 16 | green << 8 | blue;
        }
    }
    return picture;
}

Ending ShowEnding(unsigned effectId) {
    if (effectId >= 35 && effectId <= 38)
        return Ending::FadeKept;
    if ((effectId >= 21 && effectId <= 24) || (effectId >= 53 && effectId <= 56) || effectId == 65)
        return Ending::Near;
    return Ending::Final;
}
