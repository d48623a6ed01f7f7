// The form reader: the two passes of reading a form text (check everything, then create),
// the form's method table, and the value conversions that property setters use. The text's
// syntax is FormText's; the classes and their properties are the class registry's.
#include "classlib/FormReader.h"

#include <limits>
#include <set>
#include <utility>

#include "FormText.h"
#include "classlib/ClassRegistry.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Menus.h"
#include "classlib/Resources.h"
#include "classlib/SysUtils.h"

namespace classlib {

namespace {

using formtext::LineText;
using formtext::ObjectNode;
using formtext::PropertyNode;

// --- Reading

// Destroys the components created so far, last created first, unless the reading succeeded.
class CreatedComponents {
 public:
  CreatedComponents() = default;
  // A copy would delete the same components a second time.
  CreatedComponents(const CreatedComponents&) = delete;
  CreatedComponents& operator=(const CreatedComponents&) = delete;
  ~CreatedComponents() {
    // A parent is created before its children, so going backwards destroys the children first. The
    // components are created with the form as owner, and the TComponent destructor takes them off
    // its list.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) delete *it;
  }
  void Add(TComponent* component) { components_.push_back(component); }
  // Forgets the components without destroying them; from here on they are their owner's to
  // destroy.
  void Keep() { components_.clear(); }

 private:
  std::vector<TComponent*> components_;
};

// One reading of one form text, and the context its property handlers talk to. It keeps references
// to the form, the method table and the parsed tree, so these must outlive it. RunHandlers notes
// the current property in line_ and label_, from where Later picks them up.
class FormReading final : public TReadContext {
 public:
  FormReading(TCustomForm& form, const TMethodTable& methods, HINSTANCE module,
              const ObjectNode& root)
      : form_(form), methods_(methods), module_(module), root_(root) {}

  // Works in a fixed order: check the whole text without a target, create the children, run their
  // deferred actions, apply the form's own properties, then run the actions those deferred. An
  // error in the check pass is thrown before anything is created or renamed.
  void Run() {
    const TClassInfo& root_entry = RootEntry();
    // Must precede the checks: a handler may ask Declares about a component that stands further
    // down in the text.
    CollectNames(root_, true);
    checking_ = true;
    CheckProperties(root_, root_entry);
    for (const ObjectNode& child : root_.children) CheckObject(child);
    checking_ = false;

    std::string old_name = form_.Name();
    // Gives the form its old name back if an exception leaves Run. Being declared before the
    // created components, it is destroyed after them, so they are gone by the time the name
    // returns.
    struct RestoreName {
      TCustomForm& form;
      std::string name;
      bool keep = false;
      ~RestoreName() {
        if (!keep) form.SetName(name);
      }
    } restore{form_, old_name};
    CreatedComponents created;
    form_.SetName(root_.name);
    CreateChildren(form_, root_, created);
    // Now the components of the text exist and have their names, so an action can find one that
    // was created after the property naming it.
    RunLater();
    // The form's own properties wait until the children are complete; a child that fails therefore
    // leaves them unapplied.
    ApplyProperties(form_, root_, root_entry);
    RunLater();
    // Reached only when nothing has thrown. Before this point an exception destroys the new
    // components and restores the name.
    created.Keep();
    restore.keep = true;
  }

  TCustomForm& Form() const override { return form_; }
  HINSTANCE Module() const override { return module_; }
  const TMethodTable& Methods() const override { return methods_; }
  // True for a name in the text, even before its component is created, and for a component the
  // form had already. Case is ignored.
  bool Declares(const std::string& name) const override {
    return names_.count(UpperCase(name)) != 0 || form_.FindComponent(name) != nullptr;
  }
  // Stores the action with the line and label of the property being handled, so that a failure
  // long afterwards is still reported there. In the check pass the action is dropped, as there is
  // no target for it.
  void Later(std::function<void()> action) override {
    if (!checking_) later_.push_back({line_, label_, std::move(action)});
  }

 private:
  struct LaterAction {
    int line;
    std::string label;
    std::function<void()> action;
  };

  [[noreturn]] static void Fail(int line, const std::string& message) {
    throw EReadError(LineText(line) + message);
  }

  // The class in the text must be the form's class, ignoring case. A form class that is not
  // registered is read as a TCustomForm, so its text can then set only the properties known for
  // that class.
  const TClassInfo& RootEntry() const {
    if (CompareText(root_.class_name, form_.ClassName()) != 0) {
      Fail(root_.line,
           "the text describes a " + root_.class_name + " but the form is a " + form_.ClassName());
    }
    if (const TClassInfo* entry = FindComponentClass(form_.ClassName())) return *entry;
    return *FindComponentClass("TCustomForm");
  }

  // Refuses a name used twice in the text, such as Button1 and BUTTON1, or already taken by a
  // component on the form. The root skips the second test, since its name goes to the form itself.
  void CollectNames(const ObjectNode& node, bool is_root) {
    if (!names_.insert(UpperCase(node.name)).second ||
        (!is_root && form_.FindComponent(node.name) != nullptr)) {
      Fail(node.line, "a component named " + node.name + " exists already");
    }
    for (const ObjectNode& child : node.children) CollectNames(child, false);
  }

  // Confirms for the whole subtree that the classes exist and can be created; CreateChildren
  // relies on this and uses the lookup result without testing it.
  void CheckObject(const ObjectNode& node) {
    const TClassInfo* entry = FindComponentClass(node.class_name);
    if (entry == nullptr) Fail(node.line, "class " + node.class_name + " not found");
    if (!entry->CanCreate()) {
      Fail(node.line, "class " + node.class_name + " cannot be created in a form text");
    }
    CheckProperties(node, *entry);
    for (const ObjectNode& child : node.children) CheckObject(child);
  }

  // Looks up the property names first, so RunHandlers can use its lookup without a null test. The
  // handlers then run with a null target: they must check the value and leave the component alone.
  void CheckProperties(const ObjectNode& node, const TClassInfo& entry) {
    for (const PropertyNode& property : node.properties) {
      if (entry.FindProperty(property.name) == nullptr) {
        Fail(property.line, "property " + property.name + " does not exist in " + entry.Name());
      }
    }
    RunHandlers(nullptr, node, entry);
  }

  void ApplyProperties(TComponent& target, const ObjectNode& node, const TClassInfo& entry) {
    RunHandlers(&target, node, entry);
  }

  // Serves both passes and takes the properties in text order, so a later one can override what an
  // earlier one set. An error gets the line and a label in front, for example "Width of Button1: a
  // number expected but a string found".
  void RunHandlers(TComponent* target, const ObjectNode& node, const TClassInfo& entry) {
    for (const PropertyNode& property : node.properties) {
      const TPropertyDef* def = entry.FindProperty(property.name);
      line_ = property.line;
      label_ = property.name + " of " + node.name;
      try {
        def->handler(target, property.value, *this);
      } catch (const std::exception& error) {
        Fail(property.line, label_ + ": " + error.what());
      }
    }
  }

  // The form owns components of any depth, so its FindComponent finds them; the parent only
  // decides where they are placed. For a panel holding a button, the panel is created, named,
  // placed and given its properties before the button exists.
  void CreateChildren(TComponent& parent, const ObjectNode& node, CreatedComponents& created) {
    for (const ObjectNode& child : node.children) {
      const TClassInfo& entry = *FindComponentClass(child.class_name);
      TComponent* component = nullptr;
      try {
        component = entry.Create(&form_);
      } catch (const std::exception& error) {
        Fail(child.line, "cannot create " + child.name + ": " + error.what());
      }
      if (component == nullptr) Fail(child.line, "cannot create " + child.name);
      // Handed over at once, so a failure in naming, placing or a property destroys this component
      // too.
      created.Add(component);
      component->SetName(child.name);
      // Placed before its properties are applied, so a handler finds the control on its parent.
      Place(*component, parent, child);
      ApplyProperties(*component, child, entry);
      CreateChildren(*component, child, created);
    }
  }

  // A control needs a TWinControl as parent, a menu item a popup menu or another item. Other
  // components have no place of their own and may stand inside anything. The check pass does not
  // look at nesting, so these errors come up during creation.
  static void Place(TComponent& component, TComponent& parent, const ObjectNode& node) {
    if (auto* control = dynamic_cast<TControl*>(&component)) {
      auto* container = dynamic_cast<TWinControl*>(&parent);
      if (container == nullptr) {
        Fail(node.line, node.name + " cannot be put on " + parent.Name() + ": a " +
                            parent.ClassName() + " holds no controls");
      }
      control->SetParent(container);
    } else if (auto* item = dynamic_cast<TMenuItem*>(&component)) {
      if (auto* menu = dynamic_cast<TPopupMenu*>(&parent)) {
        menu->Items().Add(item);
      } else if (auto* parent_item = dynamic_cast<TMenuItem*>(&parent)) {
        parent_item->Add(item);
      } else {
        Fail(node.line, "menu item " + node.name + " must be inside a menu or a menu item");
      }
    }
  }

  // Takes the list away before running it: an action that calls Later adds to the emptied list,
  // not to the one being looped over, and waits for the next call.
  void RunLater() {
    std::vector<LaterAction> actions;
    actions.swap(later_);
    for (LaterAction& later : actions) {
      try {
        later.action();
      } catch (const std::exception& error) {
        Fail(later.line, later.label + ": " + error.what());
      }
    }
  }

  TCustomForm& form_;
  const TMethodTable& methods_;
  HINSTANCE module_;
  const ObjectNode& root_;
  std::set<std::string> names_;  // upper-cased
  std::vector<LaterAction> later_;
  bool checking_ = false;
  int line_ = 0;
  std::string label_;
};

// Finds the table by casting across to TPublishedMethods; a form that does not implement it gets a
// shared empty table. While a constructor runs, the cast sees only the class being constructed and
// its bases.
const TMethodTable& MethodsOf(const TCustomForm& form) {
  static const TMethodTable kNone;
  auto* published = dynamic_cast<const TPublishedMethods*>(&form);
  return published != nullptr ? published->PublishedMethods() : kNone;
}

}  // namespace

// --- TMethodTable

void TMethodTable::Add(const std::string& name, TNotifyEvent handler) {
  // A name added again replaces its handler. Notify and mouse handlers are kept apart, so a name
  // added here is not found by FindMouse.
  notify_[UpperCase(name)] = std::move(handler);
}

void TMethodTable::AddMouse(const std::string& name, TMouseEvent handler) {
  mouse_[UpperCase(name)] = std::move(handler);
}

const TNotifyEvent* TMethodTable::FindNotify(const std::string& name) const {
  auto it = notify_.find(UpperCase(name));
  return it == notify_.end() ? nullptr : &it->second;
}

const TMouseEvent* TMethodTable::FindMouse(const std::string& name) const {
  auto it = mouse_.find(UpperCase(name));
  return it == mouse_.end() ? nullptr : &it->second;
}

// --- Value conversions

namespace {

const char* KindName(TFormValue::Kind kind) {
  switch (kind) {
    case TFormValue::Kind::kInteger:
      return "a number";
    case TFormValue::Kind::kString:
      return "a string";
    case TFormValue::Kind::kIdentifier:
      return "an identifier";
    case TFormValue::Kind::kSet:
      return "a set";
    case TFormValue::Kind::kList:
      return "a list";
    case TFormValue::Kind::kBinary:
      return "binary data";
    case TFormValue::Kind::kResource:
      return "a resource";
  }
  return "?";
}

// The message carries no line; RunHandlers and RunLater add it when the exception passes through
// them.
void ExpectKind(const TFormValue& value, TFormValue::Kind kind) {
  if (value.kind != kind) {
    throw EReadError(std::string(KindName(kind)) + " expected but " + KindName(value.kind) +
                     " found");
  }
}

}  // namespace

// Refuses a number that int cannot hold instead of cutting it off: with a 32-bit int, 3000000000
// throws.
int IntegerValue(const TFormValue& value) {
  ExpectKind(value, TFormValue::Kind::kInteger);
  if (value.integer < std::numeric_limits<int>::min() ||
      value.integer > std::numeric_limits<int>::max()) {
    throw EReadError("the number " + std::to_string(value.integer) + " is out of range");
  }
  return static_cast<int>(value.integer);
}

// Refers into the value and is good only as long as that value lives.
const std::string& StringValue(const TFormValue& value) {
  ExpectKind(value, TFormValue::Kind::kString);
  return value.text;
}

// Accepts only the bare words, in any case; the number 1 or a quoted 'True' is refused.
bool BooleanValue(const TFormValue& value) {
  if (value.kind == TFormValue::Kind::kIdentifier) {
    if (CompareText(value.text, "True") == 0) return true;
    if (CompareText(value.text, "False") == 0) return false;
  }
  throw EReadError("True or False expected");
}

const std::string& IdentifierValue(const TFormValue& value) {
  ExpectKind(value, TFormValue::Kind::kIdentifier);
  return value.text;
}

const std::vector<std::string>& SetValue(const TFormValue& value) {
  ExpectKind(value, TFormValue::Kind::kSet);
  return value.names;
}

// Returns copies of the strings; an empty list gives an empty vector, and a single item of another
// kind refuses the whole list.
std::vector<std::string> StringListValue(const TFormValue& value) {
  ExpectKind(value, TFormValue::Kind::kList);
  std::vector<std::string> strings;
  for (const TFormValue& item : value.items) {
    if (item.kind != TFormValue::Kind::kString) {
      throw EReadError("a list of strings expected but it holds " +
                       std::string(KindName(item.kind)));
    }
    strings.push_back(item.text);
  }
  return strings;
}

// --- Entry points

void ReadComponentText(TCustomForm& form, std::string_view text, HINSTANCE module) {
  ReadComponentText(form, text, MethodsOf(form), module);
}

void ReadComponentText(TCustomForm& form, std::string_view text, const TMethodTable& methods,
                       HINSTANCE module) {
  // The tree lives until Run returns, and deferred actions run within Run, so values inside it
  // stay valid for them. A syntax error is thrown before the form is touched.
  const formtext::ObjectNode root = formtext::Parse(text);
  FormReading(form, methods, module, root).Run();
}

void ReadComponentResource(TCustomForm& form, HINSTANCE module, const std::string& resource_name) {
  auto data = FindResourceData(module, kRtRcData, resource_name);
  if (!data) throw EResNotFound("Resource " + resource_name + " not found");
  // Only a view of the resource bytes, so data has to stay alive until the reading is done.
  std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
  ReadComponentText(form, text, MethodsOf(form), module);
}

// Always throws. A null found means that no component has the name; otherwise one exists but is of
// another class. An owner without a name is called by its class name.
void ThrowChildNotFound(const TComponent& owner, const std::string& name, const TComponent* found) {
  std::string where = owner.Name().empty() ? owner.ClassName() : owner.Name();
  if (found == nullptr) throw EReadError("component " + name + " not found in " + where);
  throw EReadError("component " + name + " of " + where + " is a " + found->ClassName() +
                   ", not of the class expected");
}

}  // namespace classlib
