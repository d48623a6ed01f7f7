// The class registry's storage, lookups and the order in which fields are shown.
#include "classlib/ClassRegistry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "StandardClasses.h"
#include "classlib/FormReader.h"
#include "classlib/SysUtils.h"

namespace classlib {

// Holds one TClassInfo per class name, ignoring case. An entry refers to its base by upper-cased
// name, not by pointer, and Base looks it up here at each call, so a base that is registered again
// takes effect for its descendants at once.
class ClassRegistryImpl {
 public:
  // The registry, with the standard classes registered on first use. The standard classes
  // register through the public function, which comes back here: the object exists before
  // they do. Like the rest of the class library, for the user-interface thread only. Never
  // destroyed, so that forms ending in static destructors still find their classes.
  static ClassRegistryImpl& Instance() {
    static ClassRegistryImpl* registry = nullptr;
    if (registry == nullptr) {
      registry = new ClassRegistryImpl();
      RegisterStandardClasses();
    }
    return *registry;
  }

  // Registers a class, or replaces the one of that name. The checks come before the map is
  // touched, so a refused registration leaves the registry as it was.
  void Register(const std::string& name, TComponentFactory factory,
                std::vector<TPropertyDef> properties, const std::string& base,
                std::vector<TFieldDef> fields, TInstanceTest is) {
    const std::string key = UpperCase(name);
    const std::string base_key = UpperCase(base);
    // Walks from the base up to the root. This matters when a class is registered again: with B
    // based on A, registering A anew with base B goes from B to A, meets its own key and throws.
    // Such a ring would make the walks over Base endless.
    for (std::string up = base_key; !up.empty(); up = classes_.at(up)->base_) {
      if (classes_.count(up) == 0) throw EReadError("base class " + base + " is not registered");
      if (up == key) throw EReadError("class " + name + " cannot be its own base class");
    }
    TClassInfo entry;
    entry.name_ = name;
    entry.base_ = base_key;
    entry.factory_ = std::move(factory);
    // Without a test of its own a class recognises components by exact class name, ignoring case,
    // so an object of a derived class with another name does not count as its instance.
    entry.is_ = is ? std::move(is) : [name](const TComponent* component) {
      return CompareText(component->ClassName(), name) == 0;
    };
    entry.properties_ = std::move(properties);
    entry.fields_ = std::move(fields);
    // A property's field must be among the new class's own fields or those of its bases. The own
    // fields are searched in entry because the class is not in the map yet. Field names are
    // compared with case, unlike class and property names.
    for (const TPropertyDef& property : entry.properties_) {
      if (property.field == kNotShown) continue;
      bool found = false;
      for (const TFieldDef& field : entry.fields_) found = found || field.name == property.field;
      const TClassInfo* base_info = base_key.empty() ? nullptr : classes_.at(base_key).get();
      if (!found && (base_info == nullptr || !base_info->HasField(property.field))) {
        throw EReadError("property " + property.name + " of " + name + " is shown by field " +
                         property.field + ", which " + name + " does not have");
      }
    }
    auto& slot = classes_[key];
    if (slot) {
      *slot = std::move(entry);  // in place: pointers handed out stay valid
    } else {
      slot = std::make_unique<TClassInfo>(std::move(entry));
    }
  }

  const TClassInfo* Find(std::string_view name) const {
    const auto it = classes_.find(UpperCase(name));
    return it == classes_.end() ? nullptr : it->second.get();
  }

  // In the order of the upper-cased names, as the map keeps them.
  std::vector<const TClassInfo*> All() const {
    std::vector<const TClassInfo*> all;
    for (const auto& [key, info] : classes_) all.push_back(info.get());
    return all;
  }

 private:
  ClassRegistryImpl() = default;
  std::map<std::string, std::unique_ptr<TClassInfo>> classes_;  // by upper-cased name
};

namespace {

ClassRegistryImpl& Registry() { return ClassRegistryImpl::Instance(); }

// The number of classes from the root down to this one: 1 for a class without a base.
std::size_t Depth(const TClassInfo& info) { return info.Chain().size(); }

}  // namespace

const TClassInfo* TClassInfo::Base() const {
  return base_.empty() ? nullptr : Registry().Find(base_);
}

// Searches the class itself before its bases, so a property defined again in a derived class hides
// the inherited one. The pointer leads into the class's property list, which registering that
// class again replaces.
const TPropertyDef* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* info = this; info != nullptr; info = info->Base()) {
    for (const TPropertyDef& property : info->properties_) {
      if (CompareText(property.name, name) == 0) return &property;
    }
  }
  return nullptr;
}

bool TClassInfo::HasField(std::string_view name) const {
  for (const TClassInfo* info = this; info != nullptr; info = info->Base()) {
    for (const TFieldDef& field : info->fields_) {
      if (field.name == name) return true;
    }
  }
  return false;
}

// Inserts at the front while walking up, so the root comes first and the class itself last.
// ShownFields relies on this order.
std::vector<const TClassInfo*> TClassInfo::Chain() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* info = this; info != nullptr; info = info->Base()) {
    chain.insert(chain.begin(), info);
  }
  return chain;
}

void RegisterComponentClass(const std::string& class_name, TComponentFactory factory,
                            std::vector<TPropertyDef> properties, const std::string& base_class,
                            std::vector<TFieldDef> fields, TInstanceTest is_instance) {
  Registry().Register(class_name, std::move(factory), std::move(properties), base_class,
                      std::move(fields), std::move(is_instance));
}

const TClassInfo* FindComponentClass(std::string_view class_name) {
  return Registry().Find(class_name);
}

// Picks the deepest class that accepts the component: if classes at depths 2 and 3 both do, the
// one at 3 wins. At equal depth the first by name stays, since only a greater depth replaces it.
// The root class is the answer when nothing deeper matches, so it must be registered.
const TClassInfo& ClassOf(const TComponent& component) {
  const TClassInfo* best = Registry().Find(kRootClassName);
  std::size_t best_depth = 1;
  for (const TClassInfo* info : Registry().All()) {
    if (!info->IsInstance(component)) continue;
    const std::size_t depth = Depth(*info);
    if (depth > best_depth) {
      best = info;
      best_depth = depth;
    }
  }
  return *best;
}

std::vector<const TClassInfo*> RegisteredClasses() { return Registry().All(); }

// Goes over the chain twice, first for ordinary fields, then for those marked last, so the latter
// end up at the bottom even when a base class declares them.
std::vector<TShownField> ShownFields(const TComponent& component) {
  std::vector<TShownField> shown;
  const std::vector<const TClassInfo*> chain = ClassOf(component).Chain();
  for (const bool last : {false, true}) {
    for (const TClassInfo* info : chain) {
      for (const TFieldDef& field : info->Fields()) {
        if (field.last != last) continue;
        auto it = std::find_if(shown.begin(), shown.end(),
                               [&](const TShownField& f) { return f.name == field.name; });
        if (it == shown.end()) {
          shown.push_back({field.name, field.get(component)});
        } else {
          // A field declared again keeps its first position and takes the new value. If the root
          // shows Name then Left and a derived class redefines Name with the same last mark, Name
          // still comes first, with the derived value.
          it->value = field.get(component);
        }
      }
    }
  }
  return shown;
}

}  // namespace classlib
