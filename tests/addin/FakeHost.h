// An in-process stand-in for the IDE's menu and tool services, for tests that need to see what
// the real host does not show: the order in which items are removed, the number of host calls
// an insertion makes, positions where the host gives no item.
//
// Items live in a tree of FakeNode owned by FakeHost. A reference from InsertItem owns its
// node: releasing it removes the node (and what is left below it) and logs the removal. Other
// references own nothing. Tests keep the FakeHost alive for longer than every reference.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/ToolIntf.h"

namespace fake {

struct FakeNode {
  int id = 0;  // numbers the items InsertItem made, from 1 in order of insertion; 0 otherwise
  std::string caption;
  std::string name;
  std::string hint;
  int context = 0;
  ide::TIMenuFlags flags = 0;
  ide::TIMenuClickEvent onClick;
  FakeNode* parent = nullptr;
  std::vector<std::unique_ptr<FakeNode>> children;

  int IndexOf(const FakeNode* child) const;
};

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // A menu bar with File (FileOpenItem, FileClosedFilesItem, FileExitItem) and Tools
  // (ToolsOptionsItem, ToolsToolsItem, ToolsGalleryItem).
  FakeNode& Bar() { return *bar_; }
  FakeNode* Find(const std::string& name);
  // Removes a standard item by name, as the host's --without does.
  void Remove(const std::string& name);

  // The tool services to hand to the add-in (owned by the host, never released by it).
  ide::TIToolServices* Services() { return services_; }
  bool mainMenu = true;  // false: GetMainMenu gives nothing

  // What happened: "removed <caption>" per removed node, "open-file <path>",
  // "open-project <path>".
  std::vector<std::string> log;
  // When set, every menu-changing call in order, one line each: "insert #parent index
  // caption|name|hint|shortCut|context|groupIndex|flags|click or none -> #new",
  // "flags #item mask flags", "caption #item text", "free #item" (an owning reference ended).
  bool recordCalls = false;
  std::vector<std::string> calls;
  int nextId = 1;
  // GetItem calls so far.
  long getItemCalls = 0;
  // When not negative: that many more insertions succeed, the one after them throws.
  int insertsBeforeFailure = -1;
  // When set, GetItem gives nothing at the positions for which it returns true.
  std::function<bool(const FakeNode& parent, int index)> withholdItem;

  // A reference to a node that owns nothing (for tests that call the add-in directly).
  ide::Ref<ide::TIMenuItemIntf> Lookup(FakeNode& node);
  // Captions of a node's children, in order.
  static std::vector<std::string> Captions(const FakeNode& node);

  // Used by the reference objects.
  ide::Ref<ide::TIMenuItemIntf> MakeRef(FakeNode* node, bool owning);
  void RemoveNode(FakeNode* node);

 private:
  std::unique_ptr<FakeNode> bar_;
  ide::TIToolServices* services_;
};

}  // namespace fake
