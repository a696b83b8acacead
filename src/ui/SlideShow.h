#pragma once

#include <array>
#include <string>

#include "toolkit/core/PaintManagerUI.h"

// One slide of the download window: its picture number and its three English lines (message
// keys of the catalogs; gaps are no-break spaces so a line never wraps between words).
struct Slide {
    int pictureNumber;
    const wchar_t* title;
    const wchar_t* lineOne;
    const wchar_t* lineTwo;
};

extern const std::array<Slide, 4> kSlides;

// "Download_Pic<number>.png" as a background description of the skin folder.
std::wstring SlidePicture(int pictureNumber);

// Stacks the three slide lines at the left edge 38 from the top 98 of the window downwards,
// each keeping its size from the layout, and shows their translations. A missing line is
// skipped and the next one takes its place.
void SetSlideTexts(DuiLib::CPaintManagerUI& paintManager, const std::wstring& title,
                   const std::wstring& lineOne, const std::wstring& lineTwo);

// The slide cycle of the download window: 1, 2, 3, 4, 1, ... The window keeps one, so
// every page it shows continues the cycle where it stopped.
class SlideShow {
public:
    // Shows the next slide's texts, then its picture with a transition. A window without
    // "VerticalLayout_background" changes nothing (the cycle does not move); without
    // "AnimLayout" only the texts change.
    void ShowNext(DuiLib::CPaintManagerUI& paintManager);
    // The slide shown last; 0 before the first.
    int SlideNumber() const { return slideNumber_; }

private:
    int slideNumber_ = 0;
};
