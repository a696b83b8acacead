#include "toolkit/window/FolderBrowser.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Folders.h"
#include "toolkit/base/Utf.h"
#include "toolkit/controls/EditUI.h"
#include "toolkit/controls/ListUI.h"
#include "toolkit/window/WindowImplBase.h"

namespace DuiLib {

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kLayout =
    LR"(<Window size="460,420" caption="0,0,0,40" bkcolor="#FFF7F8FA">
  <Font id="0" name="Sans" size="13" default="true"/>
  <Font id="1" name="Sans" size="15" bold="true"/>
  <Default name="Button" value="bkcolor=&quot;#FFE4E8EE&quot; hotbkcolor=&quot;#FFD5DBE3&quot; pushedbkcolor=&quot;#FFC5CDD8&quot; borderround=&quot;4,4&quot; textcolor=&quot;#FF202020&quot;"/>
  <VerticalLayout bordercolor="#FF9AA5B1" bordersize="1" inset="14,0,14,14">
    <Label name="title" height="40" font="1" textcolor="#FF202020" endellipsis="true"/>
    <HorizontalLayout height="28" childpadding="8">
      <Button name="up" text="Up" userdata="Up" width="64"/>
      <Edit name="path" wantreturn="true" bordercolor="#FFB0B8C4" bordersize="1" maxchar="4096"/>
    </HorizontalLayout>
    <List name="folders" padding="0,10,0,10" bkcolor="#FFFFFFFF" bordercolor="#FFB0B8C4" bordersize="1" inset="1,1,1,1"/>
    <HorizontalLayout height="30" childpadding="10">
      <Control/>
      <Button name="ok" text="OK" userdata="OK" width="90" default="true" bkcolor="#FF2D7DF6" hotbkcolor="#FF4A90FF" pushedbkcolor="#FF1E5FC0" textcolor="#FFFFFFFF"/>
      <Button name="cancel" text="Cancel" userdata="Cancel" width="90" cancel="true"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// The buttons whose text follows the program's language.
constexpr const wchar_t* kTranslatedButtons[] = {L"up", L"ok", L"cancel"};

class CFolderBrowserWnd : public WindowImplBase {
public:
    CFolderBrowserWnd(std::wstring title, std::string start, std::wstring layout,
                      std::function<std::wstring(const std::wstring&)> translate)
        : title_(std::move(title)),
          start_(std::move(start)),
          layout_(std::move(layout)),
          translate_(std::move(translate)) {}

    const wchar_t* GetWindowClassName() const override { return L"FolderBrowser"; }
    CDuiString GetSkinFile() override { return layout_; }

    std::optional<std::wstring> Result() const { return result_; }

    void InitWindow() override {
        if (CControlUI* title = m_PaintManager.FindControl(L"title")) {
            title->SetText(title_);
        }
        if (translate_) {
            for (const wchar_t* name : kTranslatedButtons) {
                if (CControlUI* button = m_PaintManager.FindControl(name)) {
                    const std::wstring& key = button->GetUserData();
                    button->SetText(translate_(key.empty() ? button->GetText() : key));
                }
            }
            m_PaintManager.SetToolTipTranslator(translate_);
        }
        Show(NearestExistingFolder(start_));
        // The keyboard starts in the folders: arrows choose, Enter opens one, or confirms the
        // current folder when none is chosen.
        List()->SetFocus();
    }

    void Notify(TNotifyUI& msg) override {
        const std::wstring& name = msg.pSender->GetName();
        if (msg.sType == L"itemactivate" && name == L"folders") {
            if (CControlUI* item = List()->GetItemAt(static_cast<int>(msg.wParam))) {
                Show(Narrow(item->GetUserData()));
            }
        } else if (msg.sType == L"return" && name == L"path") {
            std::error_code error;
            std::string typed = Narrow(msg.pSender->GetText());
            if (fs::is_directory(typed, error)) {
                Show(typed);
            }
        } else if (msg.sType == L"click" && name == L"up") {
            Show(fs::path(current_).parent_path().string());
        } else if (msg.sType == L"click" && name == L"ok") {
            Choose();
        } else if (msg.sType == L"click" && (name == L"cancel" || name == L"closebtn")) {
            Close(IDCANCEL);
        }
    }

private:
    CListUI* List() { return static_cast<CListUI*>(m_PaintManager.FindControl(L"folders")); }

    // Lists the sub-folders of a folder, by name; hidden ones and unreadable folders are left
    // out rather than failing the dialog.
    void Show(std::string folder) {
        std::error_code error;
        fs::path canonical = fs::weakly_canonical(folder, error);
        current_ = error ? folder : canonical.string();
        std::vector<std::string> names;
        for (fs::directory_iterator
                 it(current_, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            std::string name = it->path().filename().string();
            std::error_code kind;
            if (!name.empty() && name.front() != '.' && it->is_directory(kind)) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        CListUI* list = List();
        list->RemoveAll();
        for (const std::string& name : names) {
            auto* item = new CListLabelElementUI;
            item->SetText(Widen(name));
            item->SetUserData(Widen((fs::path(current_) / name).string()));
            list->Add(item);
        }
        if (CControlUI* path = m_PaintManager.FindControl(L"path")) {
            path->SetText(Widen(current_));
        }
    }

    void Choose() {
        std::error_code error;
        CListUI* list = List();
        if (CControlUI* item = list->GetItemAt(list->GetCurSel())) {
            result_ = item->GetUserData();
        } else if (CControlUI* path = m_PaintManager.FindControl(L"path");
                   path && fs::is_directory(Narrow(path->GetText()), error)) {
            result_ = path->GetText();
        } else {
            result_ = Widen(current_);
        }
        Close(IDOK);
    }

    std::wstring title_;
    std::string start_;
    std::wstring layout_;
    std::function<std::wstring(const std::wstring&)> translate_;
    std::string current_;
    std::optional<std::wstring> result_;
};

}  // namespace

std::string NearestExistingFolder(std::string_view start) {
    fs::path folder(start);
    if (!folder.is_absolute()) {
        return platform::ProfileFolder();
    }
    folder = folder.lexically_normal();
    std::error_code error;
    while (!fs::is_directory(folder, error)) {
        if (folder == folder.parent_path()) {
            return platform::ProfileFolder();
        }
        folder = folder.parent_path();
    }
    std::string found = folder.string();
    // "/a/b/" normalises with its separator; the path line shows the folder without it.
    if (found.size() > 1 && found.back() == '/') {
        found.pop_back();
    }
    return found;
}

std::optional<std::wstring> BrowseForFolder(HWND owner, std::wstring_view title,
                                            std::wstring_view start,
                                            const FolderBrowserLook& look) {
    // The program's own layout, else (missing or broken) the plain one: the user can still
    // choose a folder.
    for (const std::wstring& layout : {look.layoutFile, std::wstring(kLayout)}) {
        if (layout.empty()) {
            continue;
        }
        CFolderBrowserWnd browser{std::wstring(title), Narrow(start), layout, look.translate};
        if (!browser.Create(owner, title, UI_WNDSTYLE_DIALOG, 0, 0, 0, 460, 420)) {
            continue;
        }
        browser.CenterWindow();
        browser.ShowModal();
        return browser.Result();
    }
    return std::nullopt;
}

}  // namespace DuiLib
