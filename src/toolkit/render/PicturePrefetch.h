#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

// Reads pictures on a thread of its own, ahead of the window that shows them, and holds them
// until it is destroyed. Each picture is promised in the picture cache before the thread
// starts: the window lays itself out meanwhile and waits only where it first draws a picture
// still being read; no picture is read twice. Start it once the display's scale is known (the
// scale picks the double-size art). The destructor stops between two pictures, reads only
// those a window took meanwhile, and joins.
class PicturePrefetch {
public:
    explicit PicturePrefetch(const std::vector<std::wstring>& files);
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // Waits until every picture was read (or the reading stopped).
    void Wait();

private:
    void Run();

    std::vector<std::shared_ptr<Picture>> promised_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace DuiLib
