#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Runs one transition through the real engine on a clock that advances one frame period
// per pass, so every pass computes exactly one frame and the buffer can be looked at after
// each of them.
struct TransitionRun {
    bool registered = false;
    int frames = 0;                               // frames computed (passes with a new frame)
    bool finished = false;                        // reaped by the engine rather than cut off
    std::vector<std::uint32_t> last;              // the buffer after the last frame
    std::vector<std::vector<std::uint32_t>> all;  // every frame, when asked for
};

using Picture = std::vector<std::uint32_t>;

// Called after every frame with its number (1 for the first) and the buffer.
using FrameVisitor = std::function<void(int frame, const std::uint32_t* buffer)>;

// Cuts the transition off after maxFrames so an effect that never finishes fails a test
// instead of hanging it.
TransitionRun RunTransition(unsigned effectId, int width, int height, const Picture& picture,
                            bool showing, bool keepAll = false, int maxFrames = 4000,
                            const FrameVisitor& visit = {});

// An opaque picture in which neighbouring pixels differ and no pixel is transparent.
Picture TestPicture(int width, int height);

// How the show direction of an id ends.
enum class Ending {
    Final,     // exactly the final image
    FadeKept,  // the final image, but the last band keeps its fade (gradual erase, 35–38)
    Near,      // close to it: the last displacement (21–24, 53–56) or colour step (65) remains
};
Ending ShowEnding(unsigned effectId);
