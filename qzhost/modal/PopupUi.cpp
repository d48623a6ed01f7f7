/*
 * Opens pop-up menus as interpreter scopes, so that a command can choose an item or close the
 * menu. Install puts a handler into the class library; when a menu pops up, Show emits its items,
 * runs a PopupScope and waits for Choose or the close command to fill in the scope's chosen and
 * closed fields. The chosen item's click runs after the closing event, once the menu's scope has
 * ended. The handler found at Install is put back by the destructor.
 */
#include "qzhost/modal/PopupUi.h"

#include <utility>

#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "qzhost/modal/DialogDescription.h"

namespace qzhost {

namespace {

using classlib::TMenuItem;

// An unnamed menu goes by its class name, in the events as well as in error texts.
std::string MenuName(const classlib::TPopupMenu& menu) {
  return menu.Name().empty() ? menu.ClassName() : menu.Name();
}

// How the host names an item: its component name, or its caption when it has none.
std::string ItemName(const TMenuItem& item) {
  return item.Name().empty() ? item.Caption() : item.Name();
}

// Component names compare as the class library compares them: ASCII letters without case.
bool SameName(const std::string& a, const std::string& b) {
  return classlib::CompareText(a, b) == 0;
}

// The first item below parent, depth first, that matches.
template <class Match>
TMenuItem* FindItem(const TMenuItem& parent, const Match& match) {
  // An item is tested before its own subitems and those before its next sibling, so with duplicate
  // captions the one nearest the top of the menu wins. An empty menu gives null.
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (match(*item)) return item;
    if (TMenuItem* below = FindItem(*item, match)) return below;
  }
  return nullptr;
}

}  // namespace

std::string PopupScope::Description() const { return "the pop-up menu " + MenuName(menu); }

PopupUi::PopupUi(Output& out, Interpreter& interpreter) : out_(out), interpreter_(interpreter) {
  // The lambda keeps this, so the object must stay at the same address while commands_ can be run.
  commands_.Add(
      {"popup", "popup ITEM",
       "chooses an item of the pop-up menu, by its caption as shown or by its name", true,
       [this](CommandCall& call) { Choose(static_cast<PopupScope&>(*call.scope), call); }});
  commands_.Add({"close", "close", "closes the pop-up menu without choosing an item", true,
                 [](CommandCall& call) {
                   if (!call.args().empty()) throw CommandError("usage: close");
                   // Leaves chosen untouched, which Show reports as a null choice and treats as
                   // nothing to click.
                   static_cast<PopupScope&>(*call.scope).closed = true;
                 }});
  AddDialogCommand(commands_, out_);
}

PopupUi::~PopupUi() {
  // Without the flag, an object that was never installed would overwrite the current handler with
  // an empty one.
  if (installed_) classlib::SetPopupHandler(std::move(previous_));
}

void PopupUi::Install() {
  // A second call would save this object's own handler in previous_, and the destructor would then
  // put back a handler pointing at a destroyed object.
  if (installed_) return;
  previous_ = classlib::SetPopupHandler(
      [this](classlib::TPopupMenu& menu, int x, int y) { Show(menu, x, y); });
  installed_ = true;
}

void PopupUi::Show(classlib::TPopupMenu& menu, int x, int y) {
  const std::string name = MenuName(menu);
  const classlib::TComponent* opener = menu.PopupComponent();
  out_.Emit({{"type", "popup-open"},
             {"menu", JsonText(name)},
             {"component", opener == nullptr ? Json(nullptr) : JsonText(opener->Name())},
             {"x", x},
             {"y", y},
             {"items", MenuItemsJson(menu.Items())}});

  // The form is looked up from the scope that is current now, before RunModal is given the menu's
  // own scope.
  PopupScope scope(commands_, menu, FormUnder(interpreter_.currentScope()));
  const auto run = [&] {
    if (!interpreter_.RunModal(scope)) {
      // Any choice is dropped when the input ends, so no menu command runs in a session already
      // marked as failed.
      scope.chosen = nullptr;
      scope.closed = true;
      interpreter_.MarkFailed();
      out_.Error("the input ended while the pop-up menu " + name +
                 " was open; closed it, nothing chosen");
    }
  };
  if (native_ != nullptr)
    native_->ShowPopup(scope, x, y, run);
  else
    run();
  // Taken before the closing event so that the event and the click below use the same item.
  TMenuItem* chosen = scope.chosen;
  out_.Emit({{"type", "popup-close"},
             {"menu", JsonText(name)},
             {"chosen", chosen == nullptr ? Json(nullptr) : JsonText(ItemName(*chosen))}});
  // The menu has closed; now its command runs, as the window message it sends would.
  if (chosen == nullptr) return;
  classlib::RunGuarded([chosen] { chosen->UserClick(); });
}

void PopupUi::Choose(PopupScope& scope, const CommandCall& call) {
  if (call.args().size() != 1) throw CommandError("usage: popup ITEM");
  const std::string& wanted = call.args()[0];
  const TMenuItem& root = scope.menu.Items();
  // Captions are searched through the whole tree before any name is, so a caption deep in a
  // submenu beats a component name at the top. Captions must match exactly, while names ignore
  // ASCII case.
  TMenuItem* item = FindItem(root, [&](const TMenuItem& i) { return i.Caption() == wanted; });
  if (item == nullptr)
    item = FindItem(
        root, [&](const TMenuItem& i) { return !i.Name().empty() && SameName(i.Name(), wanted); });
  if (item == nullptr) {
    std::string captions;
    // Lists the top-level captions only, although the searches above also look into submenus.
    for (int i = 0; i < root.Count(); ++i)
      captions += (i == 0 ? "" : "|") + root.Items(i)->Caption();
    throw CommandError(scope.Description() + " has no item '" + wanted +
                       "'; its items: " + (captions.empty() ? "(none)" : captions));
  }
  Json action = {{"type", "action"},
                 {"action", "popup"},
                 {"control", JsonText(MenuName(scope.menu))},
                 {"item", JsonText(ItemName(*item))}};
  // Null means the item can be chosen. Otherwise the text goes into the event as the reason and
  // the scope stays as it was, so the menu remains open for another command.
  const char* refusal = item->ChooseRefusal();
  action["done"] = refusal == nullptr;
  if (refusal != nullptr) {
    action["reason"] = refusal;
  } else {
    scope.chosen = item;
    scope.closed = true;
  }
  out_.Emit(action);
}

}  // namespace qzhost
