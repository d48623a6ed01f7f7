// ToolIntf: the IDE's tool services and its main menu, as an add-in sees them.
//
// Menu-item references (Ref<TIMenuItemIntf>) follow two rules:
//   * A reference returned by InsertItem OWNS the new item: while it is held the item stays in
//     the menu, and ending it (Free, destructor) removes the item, with whatever is left below
//     it, from the IDE's menu. Free children before their parent.
//   * A reference returned by GetItem, GetParent, GetMenuItems or FindMenuItem owns nothing:
//     ending it leaves the item where it is, also when the item is one that this add-in
//     inserted and still holds through its InsertItem reference.
// DestroyMenuItem exists for completeness; well-behaved add-ins end the InsertItem reference.
//
// All texts are 8-bit strings in the IDE's ANSI code page. A lookup that finds nothing returns
// an empty Ref; callers skip what depended on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ide/VirtIntf.h"

namespace ide {

// A native window handle; 0 for none.
using HWND = std::uintptr_t;

// Menu-item flag bits (a set of them is a TIMenuFlags value).
enum TIMenuFlag : int {
  mfInvalid = 1,
  mfEnabled = 2,
  mfVisible = 4,
  mfChecked = 8,
  mfBreak = 16,
  mfBarBreak = 32,  // the item starts a new column
  mfRadioItem = 64,
};
using TIMenuFlags = int;

class TIMenuItemIntf;

// A click handler bound to an object. The host calls it with the clicked item, borrowed for
// the duration of the call (do not release it).
using TIMenuClickEvent = std::function<void(TIMenuItemIntf* sender)>;

// Binds a member function of an object as a click handler.
template <class T>
TIMenuClickEvent BindClick(T* object, void (T::*method)(TIMenuItemIntf*)) {
  return [object, method](TIMenuItemIntf* sender) { (object->*method)(sender); };
}

class IDE_API TIMenuItemIntf : public TInterface {
 public:
  // Removes the item from the menu at once. Prefer ending the InsertItem reference.
  virtual bool DestroyMenuItem() = 0;
  // Position of the item within its parent's submenu (0-based); -1 for the menu bar.
  virtual int GetIndex() = 0;
  // Number of direct children.
  virtual int GetItemCount() = 0;
  // The child at a 0-based position, or empty. The reference owns nothing.
  virtual Ref<TIMenuItemIntf> GetItem(int index) = 0;
  virtual std::string GetName() = 0;
  // The parent item, or empty for the menu bar. The reference owns nothing.
  virtual Ref<TIMenuItemIntf> GetParent() = 0;
  virtual std::string GetCaption() = 0;
  virtual bool SetCaption(const std::string& caption) = 0;
  virtual int GetShortCut() = 0;
  virtual bool SetShortCut(int shortCut) = 0;
  virtual TIMenuFlags GetFlags() = 0;
  // Only the bits set in mask take their value from flags; the others keep theirs.
  virtual bool SetFlags(TIMenuFlags mask, TIMenuFlags flags) = 0;
  virtual int GetGroupIndex() = 0;
  virtual bool SetGroupIndex(int groupIndex) = 0;
  virtual std::string GetHint() = 0;
  virtual bool SetHint(const std::string& hint) = 0;
  virtual int GetContext() = 0;
  virtual bool SetContext(int context) = 0;
  virtual TIMenuClickEvent GetOnClick() = 0;
  virtual bool SetOnClick(TIMenuClickEvent onClick) = 0;
  // Inserts a new item into this item's submenu. index -1 appends; otherwise the new item
  // takes that position and the item there, and those after it, move down. Caption "-" makes
  // a separator. Returns the new item's OWNING reference (see the top of this file), or empty
  // when nothing was inserted.
  virtual Ref<TIMenuItemIntf> InsertItem(int index, const std::string& caption,
                                         const std::string& name, const std::string& hint,
                                         int shortCut, int context, int groupIndex,
                                         TIMenuFlags flags, TIMenuClickEvent onClick) = 0;
};

class IDE_API TIMainMenuIntf : public TInterface {
 public:
  // The item whose children are the menus of the menu bar, or empty. Owns nothing.
  virtual Ref<TIMenuItemIntf> GetMenuItems() = 0;
  // The item with this component name anywhere in the main menu, inserted items included,
  // or empty. Owns nothing.
  virtual Ref<TIMenuItemIntf> FindMenuItem(const std::string& name) = 0;
};

// The IDE's services, handed to the entry point. See ToolServices below for their lifetime.
class IDE_API TIToolServices : public TInterface {
 public:
  // Actions.
  virtual bool CloseProject() = 0;
  // Makes the project file at path the IDE's current project; false when it cannot.
  virtual bool OpenProject(const std::string& path) = 0;
  virtual bool SaveProject() = 0;
  virtual bool CloseFile(const std::string& path) = 0;
  virtual bool SaveFile(const std::string& path) = 0;
  // Opens the file at path in the IDE's editor; false when it cannot.
  virtual bool OpenFile(const std::string& path) = 0;
  virtual bool ReloadFile(const std::string& path) = 0;

  // Queries.
  virtual std::string GetProjectName() = 0;
  virtual int GetUnitCount() = 0;
  virtual std::string GetUnitName(int index) = 0;
  virtual bool IsFileOpen(const std::string& path) = 0;
  // The IDE's main window; add-ins make it the owner of their windows.
  virtual HWND GetParentHandle() = 0;
  // The IDE's main menu, or empty.
  virtual Ref<TIMainMenuIntf> GetMainMenu() = 0;

  // Refusing to start.
  // The reason the entry point refuses to start the add-in, for the IDE's load error
  // ("its entry point failed and registered no expert: REASON"): call it before the entry point
  // returns false. A later call replaces the reason. Returns false, and keeps nothing, when it
  // is not called during the entry point of the add-in these services were given to.
  virtual bool SetRefusalReason(const std::string& reason) = 0;
};

// The add-in's own copy of the tool services it was given at its entry point. Each module
// has its own (add-ins are built with hidden visibility); the host never reads it.
//
// Lifetime: the tool services are borrowed, never released by the add-in. They are valid from
// the call of the entry point until the IDE has released every expert of the add-in and called
// its termination procedure (ExptIntf.h), so an expert's destructor may still use them. Once
// the library is unloaded the pointer means nothing.
inline TIToolServices* ToolServices = nullptr;

}  // namespace ide
