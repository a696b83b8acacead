/*
 * Exercises CWndEffect through a fake clock and a factory that builds counting effects, checking
 * which transitions it accepts, when each frame is computed, the order of start, ready and finish
 * callbacks, and that every effect is released and destroyed once. The fixture's engine calls back
 * into the fixture's clock, log and per-id maps, so those members are declared before it and
 * outlive it. A last test takes an engine from the shared effect manager and runs a real effect on
 * the steady clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effects/engine/CWndEffect.h"
#include "effects/engine/EffectManager.h"
#include "effects/engine/IEffect.h"
#include "effects/engine/TransitionItem.h"

namespace {

// Separate writable arrays give each key its own address, and RecordingCallback prints their text
// after the id.
char kA[] = "A";
char kB[] = "B";
char kC[] = "C";
char kZ[] = "Z";

// A clock that moves only when the engine sleeps (plus an optional cost per pass), so
// every frame time is exact.
struct FakeTime {
    std::uint64_t now = 1000;
    unsigned extraPerPass = 0;

    CWndEffect::Clock Clock() {
        // The engine gets a time reader and a sleep; both lambdas hold this, so the FakeTime must
        // outlive every engine built from it.
        return {[this] { return now; }, [this](unsigned ms) { now += ms + extraPerPass; }};
    }
};

struct Log {
    std::vector<std::string> events;
    // released counts Release calls and destroyed counts destructor runs, so tests see both steps
    // of dropping an effect.
    int released = 0;
    int destroyed = 0;
};

// Finishes on frame `frames`; records what it was asked and when.
class CountingEffect : public CEffect {
public:
    CountingEffect(Log& log, FakeTime& time, int frames, std::vector<std::uint64_t>* times)
        : log_(log), time_(time), frames_(frames), times_(times) {}
    ~CountingEffect() override { ++log_.destroyed; }

    void Prepare(TransitionItem& item) override {
        // frameCount is the CEffect member that ComputeFrame compares with the frame index;
        // writing pixels[0] lets tests see whether Prepare ran on the caller's buffer.
        frameCount = frames_;
        // Effects may already change the caller's buffer here.
        item.pixels[0] = 0x5A;
    }
    void ComputeFrame(TransitionItem& item) override {
        log_.events.push_back("frame " + std::to_string(item.effectId) + "." +
                              std::to_string(item.frameIndex));
        // times_ is null for effects built outside the fixture's factory.
        if (times_)
            times_->push_back(time_.now);
        // Frame numbers seen here count from 1, so with 10 frames the tenth call finishes the
        // effect.
        if (static_cast<int>(item.frameIndex) == frameCount)
            item.finished = 1;
    }
    void Release() override { ++log_.released; }

private:
    Log& log_;
    FakeTime& time_;
    int frames_;
    std::vector<std::uint64_t>* times_;
};

class RecordingCallback : public IUIEffectCallBack {
public:
    explicit RecordingCallback(Log& log) : log_(log) {}
    void EffectStarted(void* key, unsigned id) override {
        log_.events.push_back("started " + std::to_string(id) + Key(key));
        if (onStarted)
            onStarted(key);
    }
    void EffectFinished(void* key, unsigned id) override {
        log_.events.push_back("finished " + std::to_string(id) + Key(key));
    }
    void FrameReady() override {
        ++readyCount;
        // Back-to-back FrameReady calls leave a single ready entry, and none is logged before the
        // first event, so expected sequences stay short while readyCount keeps the exact number.
        if (!log_.events.empty() && log_.events.back() != "ready")
            log_.events.push_back("ready");
        // These hooks let a test change the engine from inside a callback.
        if (onReady)
            onReady();
    }

    int readyCount = 0;
    std::function<void(void*)> onStarted;
    std::function<void()> onReady;

private:
    static std::string Key(void* key) {
        return key ? " " + std::string(static_cast<const char*>(key)) : "";
    }
    Log& log_;
};

struct EngineFixture : ::testing::Test {
    FakeTime time;
    Log log;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(8 * 6 * 4, 0x11);
    std::map<unsigned, int> framesById;
    std::map<unsigned, std::vector<std::uint64_t>> timesById;
    // Ids missing from framesById run 10 frames; timesById[id] creates the id's list on first use,
    // and std::map keeps that element's address stable, so the pointer given to the effect stays
    // valid as other ids are added.
    CWndEffect engine{time.Clock(), [this](unsigned id) -> IEffect* {
                          auto it = framesById.find(id);
                          return new CountingEffect(
                              log, time, it == framesById.end() ? 10 : it->second, &timesById[id]);
                      }};

    TransitionParams Params(unsigned id, unsigned period = 50, char* key = kA) {
        TransitionParams p;
        p.key = key;
        p.width = 8;
        p.height = 6;
        p.pixels = pixels.data();
        p.effectId = id;
        p.framePeriod = period;
        p.showing = 1;
        return p;
    }
};

TEST_F(EngineFixture, RefusesWhatItCannotRunAndLeavesTheBufferAlone) {
    struct Case {
        const char* name;
        TransitionParams params;
    };
    TransitionParams noPixels = Params(2);
    noPixels.pixels = nullptr;
    TransitionParams noWidth = Params(2);
    noWidth.width = 0;
    TransitionParams negativeHeight = Params(2);
    negativeHeight.height = -3;
    // The ids bracket the accepted ones checked below: 1, 0 and 86 are refused while 2 and 85 are
    // taken.
    const Case cases[] = {
        {"id 1", Params(1)},
        {"id 86", Params(86)},
        {"id 0", Params(0)},
        {"zero period", Params(2, 0)},
        {"no pixels", noPixels},
        {"no width", noWidth},
        {"negative height", negativeHeight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.AddTransition(c.params), 0) << c.name;
        // pixels[0] still holding 0x11 shows that no effect's Prepare, which writes 0x5A, ran for
        // a refused transition.
        EXPECT_EQ(pixels[0], 0x11) << c.name;
    }
    EXPECT_EQ(engine.TransitionCount(), 0u);
    EXPECT_EQ(engine.AddTransition(Params(2)), 1);
    EXPECT_EQ(engine.AddTransition(Params(85)), 1);
    EXPECT_EQ(engine.TransitionCount(), 2u);
}

TEST_F(EngineFixture, RefusesAnIdTheFactoryDoesNotKnow) {
    CWndEffect empty(time.Clock(), [](unsigned) -> IEffect* { return nullptr; });
    EXPECT_EQ(empty.AddTransition(Params(40)), 0);
    EXPECT_EQ(empty.TransitionCount(), 0u);
}

TEST_F(EngineFixture, KeepsTheFinishedImageTakenBeforePrepare) {
    pixels[0] = 0x77;
    ASSERT_EQ(engine.AddTransition(Params(5)), 1);
    EXPECT_EQ(pixels[0], 0x5A);  // Prepare changed the caller's buffer
    std::uint8_t seen = 0;
    // A second engine whose effect only records finalImage[0] during Prepare: the caller's 0x42
    // must reach it, so the copy is taken before Prepare runs.
    CWndEffect probe(time.Clock(), [&](unsigned) -> IEffect* {
        struct Probe : CEffect {
            std::uint8_t* seen;
            void Prepare(TransitionItem& item) override { *seen = item.finalImage[0]; }
            void ComputeFrame(TransitionItem& item) override { item.finished = 1; }
        };
        auto* p = new Probe;
        p->seen = &seen;
        return p;
    });
    pixels[0] = 0x42;
    ASSERT_EQ(probe.AddTransition(Params(5)), 1);
    EXPECT_EQ(seen, 0x42);
}

TEST_F(EngineFixture, RunWithoutCallbackOrWithoutTransitions) {
    RecordingCallback callback(log);
    // With nothing queued a run returns 1 at once and never calls FrameReady.
    EXPECT_EQ(engine.RunTransitions(&callback, 0), 1);
    EXPECT_EQ(callback.readyCount, 0);
    EXPECT_TRUE(log.events.empty());

    ASSERT_EQ(engine.AddTransition(Params(3)), 1);
    // Without a callback the run is refused and the transition stays queued, with not even its
    // first frame computed.
    EXPECT_EQ(engine.RunTransitions(nullptr, 0), 0);
    EXPECT_EQ(engine.TransitionCount(), 1u);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(EngineFixture, TenFramesAtFiftyMillisecondsRunOnScheduleAndAreReapedAfterTheLastReady) {
    ASSERT_EQ(engine.AddTransition(Params(7)), 1);
    RecordingCallback callback(log);
    EXPECT_EQ(engine.RunTransitions(&callback, 0), 1);

    std::vector<std::uint64_t> expected;
    for (std::uint64_t k = 0; k < 10; ++k)
        expected.push_back(1000 + 50 * k);
    // Frame k + 1 is computed at 1000 + 50k: the first one at the start time, with no wait.
    EXPECT_EQ(timesById[7], expected);
    // One pass a millisecond from 0 to 450: the pass that computed frame 10 reaped it.
    EXPECT_EQ(callback.readyCount, 451);
    // The 451 passes moved the fake clock 451 ms in all, since only sleeps move it.
    EXPECT_EQ(time.now, 1000u + 451);

    const std::vector<std::string> head(log.events.begin(), log.events.begin() + 4);
    // Each transition's first frame is computed before EffectStarted is reported for it.
    EXPECT_EQ(head, (std::vector<std::string>{"frame 7.1", "started 7 A", "ready", "frame 7.2"}));
    const std::vector<std::string> tail(log.events.end() - 3, log.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"frame 7.10", "ready", "finished 7 A"}));
    EXPECT_EQ(log.released, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(engine.TransitionCount(), 0u);
}

TEST_F(EngineFixture, TwoTransitionsAdvanceTogetherEachAtItsOwnPeriod) {
    framesById[20] = 4;
    ASSERT_EQ(engine.AddTransition(Params(10, 50, kA)), 1);
    ASSERT_EQ(engine.AddTransition(Params(20, 30, kB)), 1);
    RecordingCallback callback(log);
    EXPECT_EQ(engine.RunTransitions(&callback, 0), 1);

    EXPECT_EQ(timesById[10].size(), 10u);
    EXPECT_EQ(timesById[10].back(), 1000u + 450);
    // Id 20 runs 4 frames 30 ms apart, at 1000, 1030, 1060 and 1090, while id 10 keeps its 50 ms
    // step up to 1450.
    EXPECT_EQ(timesById[20], (std::vector<std::uint64_t>{1000, 1030, 1060, 1090}));

    const std::vector<std::string> head(log.events.begin(), log.events.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{"frame 10.1", "started 10 A", "frame 20.1",
                                              "started 20 B", "ready"}));
    auto position = [&](const std::string& e) {
        return std::find(log.events.begin(), log.events.end(), e) - log.events.begin();
    };
    // B finishes after its fourth frame at 1090 and before A's third at 1100, so a finished
    // transition is reported without waiting for the others.
    EXPECT_LT(position("finished 20 B"), position("frame 10.3"));
    EXPECT_GT(position("finished 20 B"), position("frame 20.4"));
    EXPECT_EQ(log.events.back(), "finished 10 A");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "finished 10 A"), 1);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "finished 20 B"), 1);
}

TEST_F(EngineFixture, ALateTransitionCatchesUpOneFramePerPassWithoutSkipping) {
    time.extraPerPass = 119;  // every pass takes 120 ms, more than two frame periods
    ASSERT_EQ(engine.AddTransition(Params(9)), 1);
    RecordingCallback callback(log);
    EXPECT_EQ(engine.RunTransitions(&callback, 0), 1);
    ASSERT_EQ(timesById[9].size(), 10u);
    for (std::size_t k = 1; k < 10; ++k)
        EXPECT_EQ(timesById[9][k] - timesById[9][k - 1], 120u) << "frame " << k + 1;
    EXPECT_EQ(callback.readyCount, 10);
}

TEST_F(EngineFixture, CallbacksMayDropTransitionsWhileTheyRun) {
    ASSERT_EQ(engine.AddTransition(Params(2, 50, kA)), 1);
    ASSERT_EQ(engine.AddTransition(Params(3, 50, kB)), 1);
    ASSERT_EQ(engine.AddTransition(Params(4, 50, kC)), 1);
    RecordingCallback callback(log);
    // A drops B (the next item of the pass) when it starts; the first FrameReady clears
    // whatever is left.
    callback.onStarted = [&](void* key) {
        if (key == kA)
            engine.RemoveTransition(kB);
    };
    callback.onReady = [&] { engine.ClearTransitions(); };
    EXPECT_EQ(engine.RunTransitions(&callback, 0), 1);
    EXPECT_EQ(engine.TransitionCount(), 0u);
    // B, dropped by A's start within the same pass, never computes a frame, while C still computes
    // its first one before the ready that clears it.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "frame 3.1"), 0);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "frame 4.1"), 1);
    EXPECT_EQ(callback.readyCount, 1);
    // All three effects are released and destroyed, including B dropped during the pass and the
    // two cleared from FrameReady.
    EXPECT_EQ(log.released, 3);
    EXPECT_EQ(log.destroyed, 3);
}

TEST_F(EngineFixture, RemoveAndClearDropWithoutCallbacks) {
    ASSERT_EQ(engine.AddTransition(Params(2, 50, kA)), 1);
    ASSERT_EQ(engine.AddTransition(Params(3, 50, kB)), 1);
    ASSERT_EQ(engine.AddTransition(Params(4, 50, kA)), 1);
    EXPECT_EQ(engine.RemoveTransition(kZ), 0);
    // Both transitions keyed kA go in one call, after an unknown key has returned 0.
    EXPECT_EQ(engine.RemoveTransition(kA), 1);
    EXPECT_EQ(engine.TransitionCount(), 1u);
    EXPECT_EQ(log.released, 2);
    EXPECT_EQ(engine.ClearTransitions(), 1);
    // Clearing an empty engine still returns 1.
    EXPECT_EQ(engine.ClearTransitions(), 1);
    EXPECT_EQ(log.released, 3);
    EXPECT_EQ(log.destroyed, 3);
    // Dropping transitions calls neither EffectStarted nor EffectFinished.
    EXPECT_TRUE(log.events.empty());
}

TEST_F(EngineFixture, ReleasingTheEngineDropsItsTransitions) {
    {
        CWndEffect scoped(time.Clock(), [this](unsigned) -> IEffect* {
            return new CountingEffect(log, time, 3, nullptr);
        });
        ASSERT_EQ(scoped.AddTransition(Params(2)), 1);
    }
    // Destroying the engine with a transition still queued releases and deletes its effect.
    EXPECT_EQ(log.released, 1);
    EXPECT_EQ(log.destroyed, 1);
}

}  // namespace

namespace {

class CountingCallback : public IUIEffectCallBack {
public:
    void EffectStarted(void*, unsigned id) override { started.push_back(id); }
    void EffectFinished(void*, unsigned id) override { finished.push_back(id); }
    void FrameReady() override { ++ready; }
    std::vector<unsigned> started, finished;
    int ready = 0;
};

TEST(EffectManager, HandsOutEnginesThatRunRealEffectsOnTheSteadyClock) {
    IUiEffectManagerImpl* manager = GetEffectManager();
    ASSERT_NE(manager, nullptr);
    // Repeated calls return the same manager.
    EXPECT_EQ(manager, GetEffectManager());
    IUIEffect* engine = manager->CreateEffectEngine();
    ASSERT_NE(engine, nullptr);

    std::vector<std::uint8_t> pixels(40 * 20 * 4, 0xAB);
    const auto finished = pixels;
    TransitionParams params;
    // The key here is only an address, since this callback never reads it.
    params.key = &pixels;
    params.width = 40;
    params.height = 20;
    params.pixels = pixels.data();
    params.effectId = 7;  // the plain slide: 11 frames at 40 pixels wide
    params.framePeriod = 2;
    params.showing = 1;
    ASSERT_EQ(engine->AddTransition(params), 1);
    params.effectId = 86;
    // Id 86 is refused here too.
    EXPECT_EQ(engine->AddTransition(params), 0);

    CountingCallback callback;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine->RunTransitions(&callback, 0), 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(callback.started, std::vector<unsigned>{7});
    EXPECT_EQ(callback.finished, std::vector<unsigned>{7});
    // On the steady clock the number of passes is not fixed, so only a lower bound of one ready
    // per frame is checked.
    EXPECT_GE(callback.ready, 11);
    EXPECT_GE(took, std::chrono::milliseconds(20));  // ten periods of 2 ms at the least
    EXPECT_EQ(pixels, finished);                     // the slide ends on the whole image

    EXPECT_EQ(engine->ClearTransitions(), 1);
    manager->ReleaseEffectEngine(engine);
    // ReleaseEffectEngine takes the pointer by reference and sets it to null.
    EXPECT_EQ(engine, nullptr);
}

}  // namespace
