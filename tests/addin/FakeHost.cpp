/*
 * Stands in for the IDE's menu and tool services with a tree of nodes held in memory. The add-in
 * enters through the services object, gets the main menu from it, and from there receives item
 * references that read and change the nodes directly. The host owns the tree, while the references
 * hold plain pointers into it, so a node must outlive its references. Releasing a reference that
 * came from an insertion takes its node out of the tree; releasing a looked-up one changes
 * nothing. Log, call record, counters and failure switches sit in the host and are shared by the
 * objects it hands out.
 */
#include "FakeHost.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fake {

// Compares addresses, not names or captions, so two items with equal text stay distinct. Gives -1
// for a node that is not a direct child.
int FakeNode::IndexOf(const FakeNode* child) const {
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].get() == child) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// Searches depth first, the node itself before its children, so with a duplicate name the first
// match in menu order wins.
FakeNode* FindIn(FakeNode& node, const std::string& name) {
  if (node.name == name) return &node;
  for (auto& child : node.children) {
    if (FakeNode* found = FindIn(*child, name)) return found;
  }
  return nullptr;
}

// Builds a standard item: its id stays 0 and nothing is recorded. The returned reference stays
// valid when more siblings are added, because a growing vector moves the owning pointers and not
// the nodes.
FakeNode& AddChild(FakeNode& parent, std::string caption, std::string name) {
  auto node = std::make_unique<FakeNode>();
  node->caption = std::move(caption);
  node->name = std::move(name);
  node->flags = ide::mfEnabled | ide::mfVisible;
  node->parent = &parent;
  parent.children.push_back(std::move(node));
  return *parent.children.back();
}

// Keeps no menu state of its own: several references can point to one node, and a change made
// through one is seen through the others.
class FakeItem final : public ide::TIMenuItemIntf {
 public:
  FakeItem(FakeHost& host, FakeNode* node, bool owning)
      : host_(host), node_(node), owning_(owning) {}

  bool DestroyMenuItem() override { throw std::logic_error("DestroyMenuItem is not used"); }
  // Looked up anew on each call, so the answer shifts as siblings come and go; the bar, which has
  // no parent, gives -1.
  int GetIndex() override { return node_->parent == nullptr ? -1 : node_->parent->IndexOf(node_); }
  int GetItemCount() override { return static_cast<int>(node_->children.size()); }
  ide::Ref<ide::TIMenuItemIntf> GetItem(int index) override {
    // Counted before the checks, so calls that give nothing count too. The range check comes
    // before the withholding test, which therefore sees only positions that exist.
    ++host_.getItemCalls;
    if (index < 0 || index >= GetItemCount()) return {};
    if (host_.withholdItem && host_.withholdItem(*node_, index)) return {};
    return host_.MakeRef(node_->children[static_cast<std::size_t>(index)].get(), false);
  }
  std::string GetName() override { return node_->name; }
  ide::Ref<ide::TIMenuItemIntf> GetParent() override {
    return node_->parent == nullptr ? ide::Ref<ide::TIMenuItemIntf>()
                                    : host_.MakeRef(node_->parent, false);
  }
  std::string GetCaption() override { return node_->caption; }
  bool SetCaption(const std::string& caption) override {
    Record("caption #" + std::to_string(node_->id) + " " + caption);
    node_->caption = caption;
    return true;
  }
  int GetShortCut() override { return 0; }
  bool SetShortCut(int) override { return false; }
  ide::TIMenuFlags GetFlags() override { return node_->flags; }
  bool SetFlags(ide::TIMenuFlags mask, ide::TIMenuFlags flags) override {
    Record("flags #" + std::to_string(node_->id) + " " + std::to_string(mask) + " " +
           std::to_string(flags));
    // Only the bits in the mask change: flags 3 with mask 2 and new flags 0 become 1, and bits of
    // the new value outside the mask are dropped.
    node_->flags = (node_->flags & ~mask) | (flags & mask);
    return true;
  }
  int GetGroupIndex() override { return 0; }
  bool SetGroupIndex(int) override { return false; }
  std::string GetHint() override { return node_->hint; }
  bool SetHint(const std::string& hint) override {
    node_->hint = hint;
    return true;
  }
  int GetContext() override { return node_->context; }
  bool SetContext(int context) override {
    node_->context = context;
    return true;
  }
  ide::TIMenuClickEvent GetOnClick() override { return node_->onClick; }
  bool SetOnClick(ide::TIMenuClickEvent onClick) override {
    node_->onClick = std::move(onClick);
    return true;
  }
  ide::Ref<ide::TIMenuItemIntf> InsertItem(int index, const std::string& caption,
                                           const std::string& name, const std::string& hint,
                                           int shortCut, int context, int groupIndex,
                                           ide::TIMenuFlags flags,
                                           ide::TIMenuClickEvent onClick) override {
    // Thrown before a node or an id is made, so a failed insertion leaves the tree and the
    // numbering as they were. With 2 set, two insertions succeed and the third throws, as do later
    // ones, since the counter stays at 0; a negative value is never counted down.
    if (host_.insertsBeforeFailure == 0) throw std::runtime_error("the host failed to insert");
    if (host_.insertsBeforeFailure > 0) --host_.insertsBeforeFailure;
    auto node = std::make_unique<FakeNode>();
    node->id = host_.nextId++;
    // Recorded while the handler is still in place, since it is moved into the node further down.
    // A first insertion under a standard menu at position 1 begins "insert #0 1" and ends "-> #1".
    Record("insert #" + std::to_string(node_->id) + " " + std::to_string(index) + " " + caption +
           "|" + name + "|" + hint + "|" + std::to_string(shortCut) + "|" +
           std::to_string(context) + "|" + std::to_string(groupIndex) + "|" +
           std::to_string(flags) + "|" + (onClick ? "click" : "none") + " -> #" +
           std::to_string(node->id));
    node->caption = caption;
    node->name = name;
    node->hint = hint;
    node->context = context;
    node->flags = flags;
    node->onClick = std::move(onClick);
    node->parent = node_;
    // Taken before ownership moves into the parent's list, which leaves the local pointer empty.
    FakeNode* raw = node.get();
    auto& children = node_->children;
    const auto size = static_cast<int>(children.size());
    // A negative index or one past the end appends: with 3 children, -1, 3 and 7 all insert at 3.
    const int at = (index < 0 || index > size) ? size : index;
    children.insert(children.begin() + at, std::move(node));
    return host_.MakeRef(raw, true);
  }

 protected:
  ~FakeItem() override {
    if (!owning_) return;
    // Must come before the removal, which destroys the node whose id is read here. For the same
    // reason owning references to items below this one have to be released before it.
    Record("free #" + std::to_string(node_->id));
    host_.RemoveNode(node_);
  }

 private:
  void Record(std::string call) {
    if (host_.recordCalls) host_.calls.push_back(std::move(call));
  }

  FakeHost& host_;
  FakeNode* node_;
  bool owning_;
};

class FakeMainMenu final : public ide::TIMainMenuIntf {
 public:
  explicit FakeMainMenu(FakeHost& host) : host_(host) {}
  ide::Ref<ide::TIMenuItemIntf> GetMenuItems() override {
    return host_.MakeRef(&host_.Bar(), false);
  }
  ide::Ref<ide::TIMenuItemIntf> FindMenuItem(const std::string& name) override {
    FakeNode* node = host_.Find(name);
    return node == nullptr ? ide::Ref<ide::TIMenuItemIntf>() : host_.MakeRef(node, false);
  }

 private:
  FakeHost& host_;
};

class FakeServices final : public ide::TIToolServices {
 public:
  explicit FakeServices(FakeHost& host) : host_(host) {}
  bool CloseProject() override { return false; }
  bool OpenProject(const std::string& path) override {
    host_.log.push_back("open-project " + path);
    return true;
  }
  bool SaveProject() override { return false; }
  bool CloseFile(const std::string&) override { return false; }
  bool SaveFile(const std::string&) override { return false; }
  bool OpenFile(const std::string& path) override {
    host_.log.push_back("open-file " + path);
    return true;
  }
  bool ReloadFile(const std::string&) override { return false; }
  std::string GetProjectName() override { return {}; }
  int GetUnitCount() override { return 0; }
  std::string GetUnitName(int) override { return {}; }
  bool IsFileOpen(const std::string&) override { return false; }
  ide::HWND GetParentHandle() override { return 0x1234; }
  ide::Ref<ide::TIMainMenuIntf> GetMainMenu() override {
    // Checked on each call, so a test can switch the menu off and on while the host lives.
    if (!host_.mainMenu) return {};
    return ide::Ref<ide::TIMainMenuIntf>(new FakeMainMenu(host_));
  }
  bool SetRefusalReason(const std::string&) override { return false; }

 private:
  FakeHost& host_;
};

}  // namespace

FakeHost::FakeHost() : bar_(std::make_unique<FakeNode>()), services_(new FakeServices(*this)) {
  FakeNode& file = AddChild(*bar_, "&File", "FileMenu");
  AddChild(file, "&Open...", "FileOpenItem");
  AddChild(file, "&Reopen", "FileClosedFilesItem");
  AddChild(file, "E&xit", "FileExitItem");
  FakeNode& tools = AddChild(*bar_, "&Tools", "ToolsMenu");
  AddChild(tools, "&Environment Options...", "ToolsOptionsItem");
  AddChild(tools, "&Configure Tools...", "ToolsToolsItem");
  AddChild(tools, "&Gallery", "ToolsGalleryItem");
}

// The body runs before the members are destroyed, so the tree still exists while the services are
// released.
FakeHost::~FakeHost() { services_->Release(); }

FakeNode* FakeHost::Find(const std::string& name) { return FindIn(*bar_, name); }

void FakeHost::Remove(const std::string& name) {
  FakeNode* node = Find(name);
  // The bar has no parent and is left in place, as is the tree when the name is unknown. Unlike
  // the end of an owning reference, this adds nothing to the log.
  if (node != nullptr && node->parent != nullptr) {
    auto& siblings = node->parent->children;
    siblings.erase(siblings.begin() + node->parent->IndexOf(node));
  }
}

ide::Ref<ide::TIMenuItemIntf> FakeHost::Lookup(FakeNode& node) { return MakeRef(&node, false); }

std::vector<std::string> FakeHost::Captions(const FakeNode& node) {
  std::vector<std::string> captions;
  for (const auto& child : node.children) captions.push_back(child->caption);
  return captions;
}

ide::Ref<ide::TIMenuItemIntf> FakeHost::MakeRef(FakeNode* node, bool owning) {
  return ide::Ref<ide::TIMenuItemIntf>(new FakeItem(*this, node, owning));
}

void FakeHost::RemoveNode(FakeNode* node) {
  // Logged first, because the erase below frees the node along with its caption and its whole
  // subtree.
  log.push_back("removed " + node->caption);
  FakeNode* parent = node->parent;
  if (parent == nullptr) return;
  const int index = parent->IndexOf(node);
  if (index >= 0) parent->children.erase(parent->children.begin() + index);
}

}  // namespace fake
