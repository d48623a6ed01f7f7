// Reading form resources: the text that lays out a form's components, names them, sets their
// properties and binds their events to the form's handlers (docs/form-resources.md gives the
// format and every class and property the reader knows). The classes and their properties
// come from the class registry (ClassRegistry.h).
//
// The form itself is constructed by C++; the text's root object names it and must be of the
// form's class. Every other object is created by class name through the class registry, with
// the form as its owner (the form destroys it) and, for a control, the object it is nested in
// as its parent. Events name methods that the form publishes in a TMethodTable.
//
// Reading checks the whole text before it creates anything: syntax, classes, property names,
// value types and handler names. An error found then or while creating throws EReadError
// with the line number; every component created by the reading is destroyed again, so the
// form holds only what it held before (its own properties may already have been set).
// No event handler runs while a form is read: events are bound last.
#pragma once

#include "classlib/Api.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/ClassRegistry.h"
#include "classlib/Classes.h"
#include "classlib/Controls.h"
#include "classlib/Resources.h"

namespace classlib {

class TCustomForm;

class CLASSLIB_API EReadError : public Exception {
 public:
  using Exception::Exception;
};

// The handlers a form publishes, by name (compared without regard to ASCII case).
class CLASSLIB_API TMethodTable {
 public:
  void Add(const std::string& name, TNotifyEvent handler);
  void AddMouse(const std::string& name, TMouseEvent handler);
  template <class T>
  void Add(const std::string& name, T* object, void (T::*method)(TObject*)) {
    Add(name, BindEvent(object, method));
  }
  template <class T>
  void Add(const std::string& name, T* object,
           void (T::*method)(TObject*, TMouseButton, TShiftState, int, int)) {
    AddMouse(name, [object, method](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                    int y) { (object->*method)(sender, button, shift, x, y); });
  }

  // The handler of that name and kind, or null (borrowed from the table).
  const TNotifyEvent* FindNotify(const std::string& name) const;
  const TMouseEvent* FindMouse(const std::string& name) const;

 private:
  std::map<std::string, TNotifyEvent> notify_;  // by upper-cased name
  std::map<std::string, TMouseEvent> mouse_;
};

// A form class whose resource binds events derives from this as well as from its form class,
// and adds its handlers to PublishedMethods() in its constructor before reading its resource.
class CLASSLIB_API TPublishedMethods {
 public:
  virtual ~TPublishedMethods() = default;
  TMethodTable& PublishedMethods() { return methods_; }
  const TMethodTable& PublishedMethods() const { return methods_; }

 private:
  TMethodTable methods_;
};

// One property value of a form text.
struct CLASSLIB_API TFormValue {
  enum class Kind {
    kInteger,     // -14
    kString,      // 'it''s'#13#10
    kIdentifier,  // True, bsDialog, FormCreate
    kSet,         // [goVertLine, goHorzLine]
    kList,        // ( 'QZ E&xpert' 'Delphi File Menu' )
    kBinary,      // { 424D... }
    kResource,    // resource 'LOGO': a bitmap resource of the module being read
  };
  Kind kind = Kind::kInteger;
  std::int64_t integer = 0;
  std::string text;                 // kString, kIdentifier, and kResource (the resource name)
  std::vector<std::string> names;   // kSet
  std::vector<TFormValue> items;    // kList
  std::vector<std::uint8_t> bytes;  // kBinary
  int line = 0;
};

// Conversions for property handlers. Each throws EReadError, saying what it expected, for a
// value of another kind.
CLASSLIB_API int IntegerValue(const TFormValue& value);  // also checks the int range
CLASSLIB_API const std::string& StringValue(const TFormValue& value);
CLASSLIB_API bool BooleanValue(const TFormValue& value);  // True or False
CLASSLIB_API const std::string& IdentifierValue(const TFormValue& value);
CLASSLIB_API const std::vector<std::string>& SetValue(const TFormValue& value);
CLASSLIB_API std::vector<std::string> StringListValue(
    const TFormValue& value);  // a list of strings

// What a property handler may use of the reading in progress.
class CLASSLIB_API TReadContext {
 public:
  virtual ~TReadContext() = default;
  virtual TCustomForm& Form() const = 0;
  // The module whose resources "resource 'NAME'" values name; 0 when there is none.
  virtual HINSTANCE Module() const = 0;
  virtual const TMethodTable& Methods() const = 0;
  // Whether the text, or the form already, has a component of that name.
  virtual bool Declares(const std::string& name) const = 0;
  // Runs action after every component has been created and has its other properties: for
  // events and references to other components. An EReadError from it gets the line of the
  // property that asked for it.
  virtual void Later(std::function<void()> action) = 0;
};

// Reads a form text into form, binding events to methods (to the form's PublishedMethods()
// when the form is a TPublishedMethods, else to none). module is the module whose bitmap
// resources the text may name.
CLASSLIB_API void ReadComponentText(TCustomForm& form, std::string_view text, HINSTANCE module = 0);
CLASSLIB_API void ReadComponentText(TCustomForm& form, std::string_view text,
                                    const TMethodTable& methods, HINSTANCE module = 0);
// Reads the form text stored as the kRtRcData resource resource_name of module. Throws
// EResNotFound when the module has no such resource.
CLASSLIB_API void ReadComponentResource(TCustomForm& form, HINSTANCE module,
                                        const std::string& resource_name);

// Throws EReadError for a component that FindChild did not find or found of another class.
[[noreturn]] CLASSLIB_API void ThrowChildNotFound(const TComponent& owner, const std::string& name,
                                                  const TComponent* found);

// The component of owner named name, of class T (borrowed). Throws EReadError when there is
// none or it is not a T.
template <class T>
T& FindChild(const TComponent& owner, const std::string& name) {
  TComponent* found = owner.FindComponent(name);
  T* typed = dynamic_cast<T*>(found);
  if (typed == nullptr) ThrowChildNotFound(owner, name, found);
  return *typed;
}

}  // namespace classlib
