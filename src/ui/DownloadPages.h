#pragma once

#include <functional>
#include <span>

#include "toolkit/core/PaintManagerUI.h"

// The pages of the download window as the changes that make them, applied in the order
// listed (the order is what the user sees happen). Missing controls are skipped.
enum class PageChange {
    Show,
    Hide,
    StopSlides,  // the slideshow timer
    Background,  // of "VerticalLayout_background"; the description ("" clears it)
};

struct PageStep {
    PageChange change;
    const wchar_t* target;  // control name, or the background description
};

// The download failed: retry, or fetch the package by hand.
extern const std::span<const PageStep> kOfflinePage;
// The product is installed: "StartNow".
extern const std::span<const PageStep> kFinishedPage;
// The installers ran without installing the product.
extern const std::span<const PageStep> kErrorPage;
// Back from the offline page to the downloading page.
extern const std::span<const PageStep> kDownloadingPage;

// Applies the steps; `stopSlides` is called for PageChange::StopSlides.
void ApplyPage(DuiLib::CPaintManagerUI& paintManager, std::span<const PageStep> page,
               const std::function<void()>& stopSlides);
