#pragma once

#include "toolkit/controls/EditHistory.h"
#include "toolkit/controls/LabelUI.h"

namespace DuiLib {

// One line of editable text with caret, selection and clipboard; characters of any script.
// The caret moves over whole characters (a letter and its combining accents stay together),
// Ctrl+Left/Right by words; Ctrl+Z undoes the last change (a run of typing at once); what is
// selected becomes the X primary selection. "textchanged" on every change, "return" on Enter;
// Enter then presses the window's default button, unless the layout's `wantreturn` keeps it.
class CEditUI : public CLabelUI {
public:
    CEditUI();
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool WantsFocus() const override { return true; }
    UIPointer DefaultPointer() const override { return UIPointer::Text; }

    void SetText(std::wstring text) override;
    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int maxChar) { maxChar_ = maxChar; }
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Selection as [start, end) in characters; the caret sits at `end`.
    void SetSel(int start, int end);
    int GetSelStart() const;
    int GetSelEnd() const;
    int GetCaret() const { return caret_; }
    // Replaces the selection with the text (typed or pasted), up to maxchar characters.
    void ReplaceSel(std::wstring_view text);
    // Back to the text before the last change (a run of typed characters counts as one).
    void Undo();

    void DoEvent(TEventUI& event) override;

protected:
    void PaintContent(cairo_t* dc) override;

private:
    // Whether the key meant something to the edit.
    bool KeyDown(const TEventUI& event);
    void MoveCaret(int to, bool extend);
    void Replace(std::wstring_view text, bool typing);
    void SelectionChanged();
    std::wstring ShownText() const;
    int CharIndexAt(int x) const;
    void Changed();

    int maxChar_ = 255;
    bool readOnly_ = false;
    bool password_ = false;
    bool wantReturn_ = false;
    int caret_ = 0;
    int anchor_ = 0;
    bool caretOn_ = true;
    bool selecting_ = false;
    int scrollX_ = 0;
    DWORDCOLOR selBkColor_ = 0xFFB5D3FF;
    EditHistory history_;
};

}  // namespace DuiLib
