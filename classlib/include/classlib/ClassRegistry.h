// ClassRegistry: the one description of each component class: how to create it, the
// properties a form text may set (with their setters), and the fields that show its state
// (with their getters). The form reader creates and sets through it; the host's dump of a
// dialog shows components through it. Every class of the class library is registered from the
// start.
//
// A class inherits the properties and fields of its registered base. A property names the
// field that shows what it sets, or kNotShown for one whose effect no field shows (an event,
// a layout detail); registering a property whose field the class does not have throws.
//
// Fields come in order: those of the base class first, each class's own in the order given;
// a class may give a field of its base a getter of its own, which keeps the field's place.
// Fields marked last follow the fields of every derived class.
//
// The registry owns its entries; the pointers it hands out stay valid for the life of the
// process (registering a name again replaces the entry in place).
#pragma once

#include "classlib/Api.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "classlib/Classes.h"

namespace classlib {

class TBitmap;
class TMenuItem;
class TReadContext;
struct TFormValue;

// Sets one property from a form text. It is called twice: first with target null, when it
// only checks the value (throwing EReadError with a message that says what is wrong), then
// with the component whose property it sets.
using TPropertyHandler =
    std::function<void(TComponent* target, const TFormValue& value, TReadContext& context)>;

// The field name of a property that no field shows.
inline constexpr const char* kNotShown = "";

struct CLASSLIB_API TPropertyDef {
  std::string name;  // "Left", "Font.Height", "Items.Strings"; compared without regard to case
  TPropertyHandler handler;
  std::string field;  // the field that shows it, or kNotShown
};

// What a field shows. Each alternative has one shape in the dump:
struct TComponentRef {  // another component, by its name; none when null
  const TComponent* component = nullptr;
};
struct TBitmapRef {  // a picture's size and depth; none when empty
  const TBitmap* bitmap = nullptr;
  std::optional<int> numGlyphs;  // shown with the picture when given (a button's glyph)
};
struct TMenuItemsRef {  // the sub-items of a menu item, with theirs
  const TMenuItem* parent = nullptr;
};
using TStringRows = std::vector<std::vector<std::string>>;
using TFieldValue = std::variant<std::monostate,  // none
                                 bool, int,
                                 std::string,  // an 8-bit text
                                 TComponentRef, TBitmapRef, TMenuItemsRef, std::vector<std::string>,
                                 std::vector<int>, TStringRows>;

using TFieldGetter = std::function<TFieldValue(const TComponent& component)>;
struct CLASSLIB_API TFieldDef {
  std::string name;  // "left", "caption", "rowCount"
  TFieldGetter get;
  bool last = false;  // after the fields of every derived class
};

// Creates a component of a class with the given owner; the owner owns it.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
// Whether a component (never null) is an instance of the class or of a class derived from it.
using TInstanceTest = std::function<bool(const TComponent* component)>;

class CLASSLIB_API TClassInfo {
 public:
  const std::string& Name() const { return name_; }
  // The registered base class, or null for the root.
  const TClassInfo* Base() const;
  // Whether a form text may create it (the root form's classes may not).
  bool CanCreate() const { return static_cast<bool>(factory_); }
  TComponent* Create(TComponent* owner) const { return factory_(owner); }
  bool IsInstance(const TComponent& component) const { return is_(&component); }

  // The class's own properties and fields, in the order registered.
  const std::vector<TPropertyDef>& Properties() const { return properties_; }
  const std::vector<TFieldDef>& Fields() const { return fields_; }
  // The property of that name, own or inherited (compared without regard to case), or null.
  const TPropertyDef* FindProperty(std::string_view name) const;
  // Whether the class or one of its bases has a field of that name.
  bool HasField(std::string_view name) const;
  // The classes from the root down to this one.
  std::vector<const TClassInfo*> Chain() const;

 private:
  friend class ClassRegistryImpl;
  std::string name_;
  std::string base_;  // upper-cased; "" for the root
  TComponentFactory factory_;
  TInstanceTest is_;
  std::vector<TPropertyDef> properties_;
  std::vector<TFieldDef> fields_;
};

// Makes a class known: its factory (empty for a class that only the root form may be, such as
// "TCustomForm"), its own properties and fields, the registered class whose properties and
// fields it inherits ("" for none) and its instance test (by default: the component's
// ClassName is the class's name). Registering a name again replaces the entry. Throws
// EReadError for an unregistered base class and for a property whose field the class lacks.
CLASSLIB_API void RegisterComponentClass(const std::string& class_name, TComponentFactory factory,
                                         std::vector<TPropertyDef> properties = {},
                                         const std::string& base_class = "",
                                         std::vector<TFieldDef> fields = {},
                                         TInstanceTest is_instance = {});

// The class of that name (compared without regard to case), or null.
CLASSLIB_API const TClassInfo* FindComponentClass(std::string_view class_name);
// The most derived registered class that component is an instance of (at least the root).
CLASSLIB_API const TClassInfo& ClassOf(const TComponent& component);
// Every registered class, ordered by name.
CLASSLIB_API std::vector<const TClassInfo*> RegisteredClasses();

// The fields of component in showing order, each with the value of the most derived getter.
struct TShownField {
  std::string name;
  TFieldValue value;
};
CLASSLIB_API std::vector<TShownField> ShownFields(const TComponent& component);

}  // namespace classlib
