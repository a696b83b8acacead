#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

// Reads pictures on a thread of its own, ahead of the window that shows them, and holds them
// until it is destroyed: the window thread then finds them in the picture cache instead of
// decoding them on the way to its first frame. A picture the window asks for while it is
// being read is waited for, never read twice. Start it once the display's scale is known
// (the scale picks the double-size art). The destructor stops between two pictures and
// joins.
class PicturePrefetch {
public:
    explicit PicturePrefetch(std::vector<std::wstring> files);
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // Waits until every picture was read (or the reading stopped).
    void Wait();

private:
    void Run();

    std::vector<std::wstring> files_;
    std::vector<PicturePtr> held_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace DuiLib
