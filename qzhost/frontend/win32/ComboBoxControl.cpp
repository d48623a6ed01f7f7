// A TComboBox as a COMBOBOX window, a drop-down list for csDropDownList, else a drop-down
// combo box: the closed box as high as designed, its window as high as the box with its dropped
// list; its items, selection and text from the combo box. What its user types or picks is the
// combo box's UserType or UserSelectItem; while its list is dropped down it takes Enter and
// Escape itself.
#include <algorithm>
#include <string>

#include "NativeKind.h"
#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

template <>
class NativeOf<classlib::TComboBox> final : public NativeControl {
 public:
  NativeOf(classlib::TComboBox& combo, FormSite& site)
      : NativeControl(combo, site), combo_(combo) {}

 private:
  WindowKind Kind() const override {
    return {"COMBOBOX",
            static_cast<DWORD>(WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL |
                               (combo_.Style() == classlib::TComboBoxStyle::csDropDownList
                                    ? CBS_DROPDOWNLIST
                                    : CBS_DROPDOWN))};
  }

  int WindowHeight() const override {
    return combo_.Height() + combo_.ItemHeight() * std::max(1, combo_.DropDownCount()) + 4;
  }

  // Windows reports the closed box, not the window with its list.
  bool ReportsSetSize() const override { return false; }

  void Created() override {
    // The closed box as high as designed.
    SendMessageA(window(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 std::max(8, combo_.Height() - 6));
    SendMessageA(window(), CB_SETITEMHEIGHT, 0, combo_.ItemHeight());
  }

  void SyncState() override {
    HWND box = window();
    const classlib::TStringList& items = combo_.Items();
    bool same = SendMessageA(box, CB_GETCOUNT, 0, 0) == items.Count();
    for (int i = 0; same && i < items.Count(); ++i) {
      char text[1024] = {};
      if (SendMessageA(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >=
          static_cast<LRESULT>(sizeof text))
        same = false;
      else
        same = (SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(text)),
                items[i] == text);
    }
    if (!same) {
      SendMessageA(box, CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < items.Count(); ++i)
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i].c_str()));
    }
    if (SendMessageA(box, CB_GETCURSEL, 0, 0) != combo_.ItemIndex())
      SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(combo_.ItemIndex()), 0);
    SetText(box, combo_.Text());
  }

  void Command(UINT code) override {
    if (code == CBN_SETFOCUS) {
      TookFocus();
    } else if (site().syncing()) {
      return;
    } else if (code == CBN_EDITCHANGE) {
      const std::string text = WindowText(window());
      Dispatch([&] { combo_.UserType(text); });
    } else if (code == CBN_SELCHANGE) {
      const int index = static_cast<int>(SendMessageA(window(), CB_GETCURSEL, 0, 0));
      if (index >= 0 && index != combo_.ItemIndex())
        Dispatch([&] { combo_.UserSelectItem(index); });
    }
  }

  bool TakesDialogKeys() const override {
    return SendMessageA(window(), CB_GETDROPPEDSTATE, 0, 0) != 0;
  }

  Json Describe() const override {
    Json j = NativeControl::Describe();
    Json items = Json::array();
    const int count = static_cast<int>(SendMessageA(window(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[1024] = {};
      if (SendMessageA(window(), CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 1024)
        SendMessageA(window(), CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text));
      items.push_back(JsonText(text));
    }
    j["items"] = items;
    j["itemIndex"] = SendMessageA(window(), CB_GETCURSEL, 0, 0);
    return j;
  }

  // "pick INDEX": the item chosen in the list (CBN_SELCHANGE); "type TEXT" goes to the box's
  // edit part (CBN_EDITCHANGE).
  void Input(const std::string& action, const std::string& arg) override {
    HWND box = window();
    if (action == "pick") {
      const int index = std::stoi(arg);
      SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(box));
      return;
    }
    NativeControl::Input(action, arg);
    if (action == "type")
      SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_EDITCHANGE),
                   reinterpret_cast<LPARAM>(box));
  }

  classlib::TComboBox& combo_;
};

template std::unique_ptr<NativeControl> MakeNative<classlib::TComboBox>(classlib::TControl&,
                                                                        FormSite&);

}  // namespace qzhost::win32
