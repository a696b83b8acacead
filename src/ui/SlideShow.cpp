#include "ui/SlideShow.h"

#include "app/LanguageManager.h"
#include "ui/AnimLayout.h"

namespace {

constexpr int kTextLeft = 38;
constexpr int kTextTop = 98;

}  // namespace

// Slide 4 repeats the texts of slide 2 over its own picture.
const std::array<Slide, 4> kSlides = {{
    {1, L"Record\u00a0PC\u00a0screen,\u00a0webcam,\u00a0",
     L"and\u00a0even\u00a0draw\u00a0on\u00a0the\u00a0screen", L"while\u00a0recording."},
    {2, L"Combine\u00a0screen\u00a0recording", L"with\u00a0webcam\u00a0real-time", L"narration."},
    {3, L"Multiple\u00a0recording\u00a0", L"modes\u00a0to\u00a0capture\u00a0video",
     L"tutorials,\u00a0online\u00a0courses,\u00a0etc."},
    {4, L"Combine\u00a0screen\u00a0recording", L"with\u00a0webcam\u00a0real-time", L"narration."},
}};

std::wstring SlidePicture(int pictureNumber) {
    return L"file='Download_Pic" + std::to_wstring(pictureNumber) + L".png'";
}

void SetSlideTexts(DuiLib::CPaintManagerUI& paintManager, const std::wstring& title,
                   const std::wstring& lineOne, const std::wstring& lineTwo) {
    // The sizes come from the layout, so it must have been laid out once.
    paintManager.LayoutIfNeeded();
    const std::pair<const wchar_t*, const std::wstring*> lines[] = {
        {L"Download_PageAnima_Title", &title},
        {L"Download_PageAnima_TextOne", &lineOne},
        {L"Download_PageAnima_TextTow", &lineTwo},
    };
    int top = kTextTop;
    for (const auto& [name, text] : lines) {
        DuiLib::CControlUI* control = paintManager.FindControl(name);
        if (!control) {
            continue;
        }
        const DuiLib::RECT& pos = control->GetPos();
        const int bottom = top + pos.Height();
        control->SetPos({kTextLeft, top, kTextLeft + pos.Width(), bottom});
        top = bottom;
        control->SetText(Translate(*text));
    }
}

void SlideShow::ShowNext(DuiLib::CPaintManagerUI& paintManager) {
    DuiLib::CControlUI* background = paintManager.FindControl(L"VerticalLayout_background");
    DuiLib::CControlUI* animation = paintManager.FindControl(L"AnimLayout");
    if (!background) {
        return;
    }
    slideNumber_ = slideNumber_ >= static_cast<int>(kSlides.size()) ? 1 : slideNumber_ + 1;
    const Slide& slide = kSlides[slideNumber_ - 1];
    SetSlideTexts(paintManager, slide.title, slide.lineOne, slide.lineTwo);
    if (!animation) {
        return;
    }
    animation->SetBkImage(SlidePicture(slide.pictureNumber));
    if (auto* layout = static_cast<DuiLib::AnimLayout*>(animation->GetInterface(L"AnimLayout"))) {
        layout->StartTransition();
    }
}
