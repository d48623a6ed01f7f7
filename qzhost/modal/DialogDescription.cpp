/*
 * Turns a live modal form into the JSON object of type "dialog" that is printed for it.
 * DescribeDialog walks the form's components, asks ShownFields what to show of each and converts
 * the values by their variant type. One ComponentNames serves the whole walk, so a reference from
 * one component to another, or the focus, reads the same as the key under which that component is
 * listed.
 */
#include "qzhost/modal/DialogDescription.h"

#include <map>
#include <type_traits>
#include <variant>

#include "classlib/ClassRegistry.h"
#include "classlib/Graphics.h"

namespace qzhost {

namespace {

using classlib::TComponent;
using classlib::TCustomForm;

// Names for the components of one form: the form's own name, a component's name, or "#N"
// (its position among the form's components) for an unnamed one.
class ComponentNames {
 public:
  // Keeps a reference to the form and a snapshot of its component positions, so it must not
  // outlive the form or a change to its component list.
  explicit ComponentNames(const TCustomForm& form) : form_(form) {
    for (int i = 0; i < form.ComponentCount(); ++i) index_[form.Component(i)] = i;
  }
  // Needs a non-null pointer; Of takes care of null. Positions count from zero, so an unnamed
  // fourth component is "#3". An unnamed component that is not in the form's list gives an empty
  // string.
  std::string operator()(const TComponent* component) const {
    if (component == &form_) return FormName(form_);
    if (!component->Name().empty()) return component->Name();
    const auto it = index_.find(component);
    if (it == index_.end()) return {};
    std::string name(1, '#');  // an unnamed component: "#" and its place in the form
    name += std::to_string(it->second);
    return name;
  }
  Json Of(const TComponent* component) const {
    return component == nullptr ? Json(nullptr) : JsonText((*this)(component));
  }

 private:
  const TCustomForm& form_;
  std::map<const TComponent*, int> index_;
};

Json TextsJson(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(JsonText(text));
  return array;
}

// One field's value in its JSON shape.
Json FieldJson(const classlib::TFieldValue& value, const ComponentNames& names) {
  // Picks the branch at compile time from the type held. Strings go through JsonText, while
  // numbers and flags are stored directly.
  return std::visit(
      [&](const auto& v) -> Json {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, int> ||
                             std::is_same_v<V, std::vector<int>>) {
          return v;
        } else if constexpr (std::is_same_v<V, std::string>) {
          return JsonText(v);
        } else if constexpr (std::is_same_v<V, classlib::TComponentRef>) {
          return names.Of(v.component);
        } else if constexpr (std::is_same_v<V, classlib::TBitmapRef>) {
          // A missing bitmap and an empty one both become null, so a reader has one case to test.
          if (v.bitmap == nullptr || v.bitmap->Empty()) return nullptr;
          Json bitmap = {{"width", v.bitmap->Width()},
                         {"height", v.bitmap->Height()},
                         {"bitsPerPixel", v.bitmap->BitsPerPixel()}};
          if (v.numGlyphs) bitmap["numGlyphs"] = *v.numGlyphs;
          return bitmap;
        } else if constexpr (std::is_same_v<V, classlib::TMenuItemsRef>) {
          return MenuItemsJson(*v.parent);
        } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
          return TextsJson(v);
        } else {
          // Makes a new alternative of TFieldValue fail to compile here until it gets a branch of
          // its own.
          static_assert(std::is_same_v<V, classlib::TStringRows>);
          Json rows = Json::array();
          for (const std::vector<std::string>& row : v) rows.push_back(TextsJson(row));
          return rows;
        }
      },
      value);
}

Json ComponentJson(const TComponent& component, const ComponentNames& names) {
  Json j = {{"class", component.ClassName()}};
  for (const classlib::TShownField& field : classlib::ShownFields(component))
    j[field.name] = FieldJson(field.value, names);
  return j;
}

}  // namespace

// The class name stands in for a form without a name, so messages have something to call it.
std::string FormName(const classlib::TCustomForm& form) {
  return form.Name().empty() ? form.ClassName() : form.Name();
}

// Builds the index of the whole form for one name; DescribeDialog shares one instance instead. A
// null component gives JSON null.
Json ComponentNameJson(const classlib::TCustomForm& form, const classlib::TComponent* component) {
  return ComponentNames(form).Of(component);
}

// Recurses into submenus. An item without children gets an empty "items" array, which ends the
// recursion and lets a reader descend without testing for the key.
Json MenuItemsJson(const classlib::TMenuItem& parent) {
  Json items = Json::array();
  for (int i = 0; i < parent.Count(); ++i) {
    const classlib::TMenuItem& item = *parent.Items(i);
    items.push_back({{"caption", JsonText(item.Caption())},
                     {"name", JsonText(item.Name())},
                     {"enabled", item.Enabled()},
                     {"visible", item.Visible()},
                     {"checked", item.Checked()},
                     {"items", MenuItemsJson(item)}});
  }
  return items;
}

Json DescribeDialog(const classlib::TCustomForm& form) {
  const ComponentNames names(form);
  Json controls = Json::object();
  for (int i = 0; i < form.ComponentCount(); ++i) {
    const TComponent* component = form.Component(i);
    // The names are the keys of the object, so they have to differ within a form; the position in
    // "#N" keeps unnamed components apart.
    controls[AnsiToUtf8(names(component))] = ComponentJson(*component, names);
  }
  return {{"type", "dialog"},
          {"form", JsonText(FormName(form))},
          {"class", form.ClassName()},
          {"caption", JsonText(form.Caption())},
          {"modalResult", form.ModalResult()},
          {"focus", names.Of(form.ActiveControl())},
          {"controls", controls}};
}

}  // namespace qzhost
