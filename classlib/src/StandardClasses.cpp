// The class library's classes in the class registry. Each class is described once: the
// properties a form text may set, each with its setter and the field that shows it, and the
// fields with their getters.
#include "StandardClasses.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classlib/Buttons.h"
#include "classlib/ClassRegistry.h"
#include "classlib/ExtCtrls.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Grids.h"
#include "classlib/Menus.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"

namespace classlib {

namespace {

// Gives the component as a T, or throws an EReadError naming its actual class. The setters below
// rely on this check, since a property definition receives a plain TComponent.
template <class T>
T& Target(TComponent& component) {
  if (auto* typed = dynamic_cast<T*>(&component)) return *typed;
  throw EReadError("the property does not belong to a " + component.ClassName());
}

// A property whose value convert(value, context) turns into what set(target, converted)
// stores; on the checking pass only convert runs.
template <class T, class Convert, class Set>
TPropertyDef Property(std::string name, std::string field, Convert convert, Set set) {
  // The definition outlives this call, so the lambda holds its own copies of convert and set. For
  // "Left" with the value 12, ToInteger yields 12, Target casts the component to TControl, and
  // SetLeft(12) is called.
  return {std::move(name),
          [convert, set](TComponent* target, const TFormValue& value, TReadContext& context) {
            // Conversion comes before the test for a target, so a bad value is reported on the
            // checking pass, when no component exists yet. As convert may run on both passes, it
            // must not alter the form.
            auto converted = convert(value, context);
            if (target != nullptr) set(Target<T>(*target), converted, context);
          },
          std::move(field)};
}

// These three give the value readers the (value, context) shape that Property calls; the context
// is not needed for plain values.
int ToInteger(const TFormValue& value, TReadContext&) { return IntegerValue(value); }
bool ToBoolean(const TFormValue& value, TReadContext&) { return BooleanValue(value); }
std::string ToString(const TFormValue& value, TReadContext&) { return StringValue(value); }

// T is named explicitly at each use and not deduced from the setter. A setter that T inherits
// therefore still converts to a member pointer of T, which deduction from its base class type
// would not allow.
template <class T>
TPropertyDef IntegerProperty(std::string name, std::string field, void (T::*set)(int)) {
  return Property<T>(std::move(name), std::move(field), ToInteger,
                     [set](T& target, int value, TReadContext&) { (target.*set)(value); });
}

// The Boolean counterpart of IntegerProperty: ToBoolean checks the value, and the member pointer
// is called on the cast target.
template <class T>
TPropertyDef BooleanProperty(std::string name, std::string field, void (T::*set)(bool)) {
  return Property<T>(std::move(name), std::move(field), ToBoolean,
                     [set](T& target, bool value, TReadContext&) { (target.*set)(value); });
}

// The setter takes a const reference, which is why strings need a variant of their own instead of
// sharing one template with the types passed by value.
template <class T>
TPropertyDef StringProperty(std::string name, std::string field,
                            void (T::*set)(const std::string&)) {
  return Property<T>(
      std::move(name), std::move(field), ToString,
      [set](T& target, const std::string& value, TReadContext&) { (target.*set)(value); });
}

// Identifiers that stand for values: enumeration names, colour names, set elements.
template <class V>
using Names = std::vector<std::pair<std::string, V>>;

// Compares without regard to case, so "TACENTER" finds taCenter, and returns the first match. A
// miss lists the choices: "unknown value taTop (expected one of taLeftJustify, taRightJustify,
// taCenter)".
template <class V>
V Named(const std::string& identifier, const Names<V>& names) {
  for (const auto& [name, value] : names) {
    if (CompareText(name, identifier) == 0) return value;
  }
  std::string known;
  // The separator goes in front of every name but the first, so the list has no comma at its end.
  for (const auto& entry : names) known += (known.empty() ? "" : ", ") + entry.first;
  throw EReadError("unknown value " + identifier + " (expected one of " + known + ")");
}

// E has to be one type for both the table and the setter, so a name cannot be paired with a value
// of a different enumeration. The lambda copies the table, because many callers pass a temporary
// list that is gone once registration is done.
template <class T, class E>
TPropertyDef EnumProperty(std::string name, std::string field, Names<E> names, void (T::*set)(E)) {
  return Property<T>(
      std::move(name), std::move(field),
      [names](const TFormValue& value, TReadContext&) {
        return Named(IdentifierValue(value), names);
      },
      [set](T& target, E value, TReadContext&) { (target.*set)(value); });
}

template <class T>
TPropertyDef SetProperty(std::string name, std::string field, Names<unsigned> bits,
                         void (T::*set)(unsigned)) {
  return Property<T>(
      std::move(name), std::move(field),
      [bits](const TFormValue& value, TReadContext&) {
        // Starting from 0 and adding bits with OR makes an empty set valid and a repeated element
        // harmless. The setter receives the complete mask, so options the form text does not
        // mention end up off; they are not merged with the component's former ones.
        unsigned result = 0;
        for (const std::string& element : SetValue(value)) result |= Named(element, bits);
        return result;
      },
      [set](T& target, unsigned value, TReadContext&) { (target.*set)(value); });
}

// An integer, or one of the named values.
int IntegerOrNamed(const TFormValue& value, const Names<int>& names) {
  // An identifier must be in the table, while a number is taken as it stands, even if no name has
  // that value. So "ModalResult = mrOk" is looked up and "ModalResult = 5" passes 5 on. Strings,
  // sets and other kinds are refused.
  if (value.kind == TFormValue::Kind::kIdentifier) return Named(value.text, names);
  if (value.kind != TFormValue::Kind::kInteger) {
    throw EReadError("a number or a name expected");
  }
  return IntegerValue(value);
}

// The table is built on the first call and shared from then on. A colour name missing here makes
// the form text fail to load, whereas the same colour written as a number is accepted; a new named
// colour needs an entry in this list.
const Names<int>& ColourNames() {
  static const Names<int> names = {{"clBlack", clBlack},     {"clMaroon", clMaroon},
                                   {"clGreen", clGreen},     {"clNavy", clNavy},
                                   {"clGray", clGray},       {"clSilver", clSilver},
                                   {"clRed", clRed},         {"clLime", clLime},
                                   {"clBlue", clBlue},       {"clYellow", clYellow},
                                   {"clWhite", clWhite},     {"clWindow", clWindow},
                                   {"clBtnFace", clBtnFace}, {"clWindowText", clWindowText},
                                   {"clBtnText", clBtnText}};
  return names;
}

// Used for labels and panels, and also for the form's design-only colours, which are therefore
// checked against the same names.
TColor ToColour(const TFormValue& value, TReadContext&) {
  return IntegerOrNamed(value, ColourNames());
}

TFontStyles ToFontStyles(const TFormValue& value, TReadContext&) {
  static const Names<unsigned> styles = {{"fsBold", fsBold},
                                         {"fsItalic", fsItalic},
                                         {"fsUnderline", fsUnderline},
                                         {"fsStrikeOut", fsStrikeOut}};
  // Combines elements as SetProperty does, but as a converter of its own, so that both the label's
  // Font.Style and the form's design-only Font.Style can use it. An empty set gives 0, a font with
  // none of the four styles.
  unsigned result = 0;
  for (const std::string& element : SetValue(value)) result |= Named(element, styles);
  return result;
}

// An event bound to the form's published method of the value's name.
template <class T>
TPropertyDef NotifyEventProperty(std::string name, TNotifyEvent T::*event) {
  return Property<T>(
      std::move(name), kNotShown,
      [](const TFormValue& value, TReadContext& context) {
        const std::string& method = IdentifierValue(value);
        // The lookup is part of the conversion, so a form text that names an unknown method is
        // refused on the checking pass, before a component is touched.
        const TNotifyEvent* handler = context.Methods().FindNotify(method);
        if (handler == nullptr) {
          // The second lookup serves the message alone: it separates a method that exists with the
          // wrong signature from one that does not exist at all.
          throw EReadError(context.Methods().FindMouse(method) != nullptr
                               ? "method " + method + " is a mouse handler, not a notify one"
                               : "method " + method + " not found");
        }
        // Returned by value, so what is bound later is a copy of the handler and not a pointer
        // into the method table.
        return *handler;
      },
      [event](T& target, const TNotifyEvent& handler, TReadContext& context) {
        // The assignment is queued, not made at once, so setters that run before the queue is
        // worked off find the event still unassigned and do not call the form's method. The target
        // is captured by reference and must live until then; the handler is captured as a copy.
        context.Later([&target, event, handler] { target.*event = handler; });
      });
}

template <class T>
TPropertyDef MouseEventProperty(std::string name, TMouseEvent T::*event) {
  return Property<T>(
      std::move(name), kNotShown,
      [](const TFormValue& value, TReadContext& context) {
        const std::string& method = IdentifierValue(value);
        // Mirrors NotifyEventProperty with the two tables swapped. They are kept apart because the
        // two handler types take different arguments, so a method published as one cannot be bound
        // to the other.
        const TMouseEvent* handler = context.Methods().FindMouse(method);
        if (handler == nullptr) {
          throw EReadError(context.Methods().FindNotify(method) != nullptr
                               ? "method " + method + " is a notify handler, not a mouse one"
                               : "method " + method + " not found");
        }
        return *handler;
      },
      [event](T& target, const TMouseEvent& handler, TReadContext& context) {
        // Queued for the same reason as a notify event, and with the same demand that the target
        // outlives the queue.
        context.Later([&target, event, handler] { target.*event = handler; });
      });
}

// A reference to another component of the form, by name, resolved once all exist.
template <class T, class R>
TPropertyDef ReferenceProperty(std::string name, std::string field, const char* referred_class,
                               void (T::*set)(R*)) {
  return Property<T>(
      std::move(name), std::move(field),
      [](const TFormValue& value, TReadContext& context) {
        const std::string& referred = IdentifierValue(value);
        // At this stage it can be checked that the name is declared somewhere in the form text,
        // but not what class it has. A component may thus refer to one that appears further down,
        // such as a label placed before its edit box.
        if (!context.Declares(referred)) throw EReadError("component " + referred + " not found");
        return referred;
      },
      [set, referred_class](T& target, const std::string& referred, TReadContext& context) {
        // Works on the real objects, after creation. target and context are captured by reference,
        // so both must still exist when the queued action runs; the name is copied because the
        // converted value is a local of the property's lambda.
        context.Later([&target, set, referred, referred_class, &context] {
          // The form's own name is compared first, so a property can refer to the form itself;
          // other names go to FindComponent.
          TCustomForm& form = context.Form();
          TComponent* component =
              CompareText(referred, form.Name()) == 0 ? &form : form.FindComponent(referred);
          auto* typed = dynamic_cast<R*>(component);
          // A dynamic_cast of a null pointer gives null again, so a component that was not found
          // and one of the wrong class both end here, and set is not called with null.
          if (typed == nullptr) {
            throw EReadError("component " + referred + " is not a " + referred_class);
          }
          (target.*set)(typed);
        });
      });
}

// Where a picture comes from, not the picture itself. ToBitmapSource fills one of the two ways,
// and the loaders below decide by whether resource is empty, so a source with both would be loaded
// from the resource.
struct BitmapSource {
  HINSTANCE module = 0;
  std::string resource;             // a resource of the module, or
  std::vector<std::uint8_t> bytes;  // the bytes of a .bmp file
};

// "resource 'NAME'" or binary data, checked by reading it once.
BitmapSource ToBitmapSource(const TFormValue& value, TReadContext& context) {
  BitmapSource source;
  // A scratch bitmap that makes a damaged or missing picture fail during conversion. It is thrown
  // away, and the setter loads the picture again from the returned source, so building a form
  // decodes it twice.
  TBitmap probe;
  if (value.kind == TFormValue::Kind::kResource) {
    // A resource name can be resolved only within a module, so a form text read without one must
    // carry its pictures as binary data.
    if (context.Module() == 0)
      throw EReadError("no module to take resource " + value.text + " from");
    source.module = context.Module();
    source.resource = value.text;
    probe.LoadFromResourceName(source.module, source.resource);
  } else if (value.kind == TFormValue::Kind::kBinary) {
    // The bytes are copied into the source, which therefore does not depend on the parsed value
    // staying alive.
    source.bytes = value.bytes;
    probe.LoadFromBytes(source.bytes.data(), source.bytes.size());
  } else {
    throw EReadError("resource 'NAME' or binary data expected");
  }
  return source;
}

void LoadPicture(TImage& image, const BitmapSource& source) {
  TPicture& picture = image.Picture();
  if (!source.resource.empty()) {
    picture.LoadFromResourceName(source.module, source.resource);
    return;
  }
  // Fills the bitmap inside the picture directly, so the picture's OnChange is called by hand
  // afterwards, if one is set. Without that call its listener would not be told of the new image
  // by this code.
  picture.Bitmap().LoadFromBytes(source.bytes.data(), source.bytes.size());
  if (picture.OnChange) picture.OnChange(&picture);
}

// Both routes go through the button's own methods, so unlike LoadPicture no notification is raised
// here.
void LoadGlyph(TBitBtn& button, const BitmapSource& source) {
  if (!source.resource.empty()) {
    button.LoadGlyphFromResourceName(source.module, source.resource);
  } else {
    button.LoadGlyphFromBytes(source.bytes.data(), source.bytes.size());
  }
}

// A font property of a label: one field of its Font.
template <class V, class Convert>
TPropertyDef LabelFontProperty(std::string name, Convert convert, V TFont::*member) {
  return Property<TLabel>(std::move(name), kNotShown, convert,
                          [member](TLabel& label, const V& value, TReadContext&) {
                            // Reads the whole font, changes one field and sets the whole font
                            // again, so the separate entries do not undo one another: after
                            // Font.Name and then Font.Height, the label has both. Going through
                            // SetFont, not changing a field in place, lets the label know of the
                            // change.
                            TFont font = label.Font();
                            font.*member = value;
                            label.SetFont(font);
                          });
}

// A property a form text may state that has nothing to set here: its value is checked and
// then dropped.
template <class Convert>
TPropertyDef DesignOnlyProperty(std::string name, Convert convert) {
  // The value parameter is const auto&, so one empty setter fits colours, strings, numbers and
  // style sets alike. Because the converter still runs, a misspelt colour name is an error even
  // though the colour is not used.
  return Property<TCustomForm>(std::move(name), kNotShown, convert,
                               [](TCustomForm&, const auto&, TReadContext&) {});
}

template <class T>
TComponentFactory Factory() {
  // Creates a T that belongs to the given owner. Abstract steps of the hierarchy, such as
  // TControl, are registered with nullptr instead, and so have no factory to call.
  return [](TComponent* owner) -> TComponent* { return new T(owner); };
}

// One table for the three classes with an Alignment property: labels, check boxes and panels.
const Names<TAlignment>& AlignmentNames() {
  static const Names<TAlignment> names = {{"taLeftJustify", TAlignment::taLeftJustify},
                                          {"taRightJustify", TAlignment::taRightJustify},
                                          {"taCenter", TAlignment::taCenter}};
  return names;
}

// What a menu item is shown under: its parent item, or the pop-up menu whose root item holds
// it (a root item has no owner and no name of its own).
const TComponent* MenuParent(const TMenuItem& item) {
  const TMenuItem* parent = item.Parent();
  // An item not yet inserted anywhere has no parent to show.
  if (parent == nullptr) return nullptr;
  // An owner marks an ordinary item, so for a nested item the answer is found at once and the
  // search below is skipped.
  if (parent->Owner() != nullptr) return parent;
  const TComponent* owner = item.Owner();
  // The root item has no link back to its menu, so the components of this item's owner are
  // searched for a pop-up menu whose root has the same address as the parent. This works when menu
  // and item have the same owner, as with two components of one form; otherwise the result is
  // null.
  for (int i = 0; owner != nullptr && i < owner->ComponentCount(); ++i) {
    const auto* menu = dynamic_cast<const TPopupMenu*>(owner->Component(i));
    if (menu != nullptr && &menu->Items() == parent) return menu;
  }
  return nullptr;
}

// --- Fields

template <class T>
TInstanceTest IsA() {
  // Holds for classes derived from T too: a TBitBtn passes the test for TButton. A null component
  // gives false.
  return [](const TComponent* component) { return dynamic_cast<const T*>(component) != nullptr; };
}

// A field whose value get(typed component) gives.
template <class T, class Get>
TFieldDef Field(std::string name, Get get, bool last = false) {
  return {std::move(name),
          [get](const TComponent& component) -> TFieldValue {
            // The cast is to a reference, so a component that is not a T throws std::bad_cast.
            // Fields must therefore be asked only of components that pass the class's instance
            // test.
            return get(dynamic_cast<const T&>(component));
          },
          last};
}

// A field that a class has nothing to show for: none.
TFieldDef NoField(std::string name) {
  // std::monostate stands for "nothing to show", which differs from an empty text or a zero. A
  // class further down gives the field a value by defining one of the same name, as TControl does
  // with "parent".
  return {std::move(name), [](const TComponent&) -> TFieldValue { return std::monostate(); }};
}

// Getters for texts return through this, so that their lambdas yield a TFieldValue of their own
// and not a reference to a string.
TFieldValue Text(const std::string& text) { return text; }
// A null pointer is allowed and means that there is no such component, for instance a control
// without a parent.
TFieldValue Ref(const TComponent* component) { return TComponentRef{component}; }

// The component's registry entry: the class with its factory, properties and fields.
template <class T>
void Register(const std::string& name, TComponentFactory factory,
              std::vector<TPropertyDef> properties, const std::string& base,
              std::vector<TFieldDef> fields = {}) {
  // T serves the instance test here, while name and base are plain strings. Nothing ties them
  // together, so a wrong base name compiles; when adding a class, check both against its
  // declaration.
  RegisterComponentClass(name, std::move(factory), std::move(properties), base, std::move(fields),
                         IsA<T>());
}

}  // namespace

// Registers the classes from the root downwards, with every base before the classes that name it.
// An entry lists what its class adds, and the base name leads to the rest: TBitBtn has no Caption
// of its own, because TButton and in turn TButtonControl stand above it. A property's second
// argument names the field that shows it, or is kNotShown.
void RegisterStandardClasses() {
  // Every component shows the head fields, as none unless its class shows them.
  Register<TComponent>(
      kRootClassName, nullptr, {}, "",
      {NoField("parent"), NoField("enabled"), NoField("visible"), NoField("usable"),
       NoField("left"), NoField("top"), NoField("width"), NoField("height")});
  // Replaces the eight empty head fields of the root class with real getters, and adds hint and
  // popupMenu, the two fields that pass true for last. PopupMenu and the two events are queued,
  // while the other properties take effect as they are read.
  Register<TControl>(
      "TControl", nullptr,
      {IntegerProperty<TControl>("Left", "left", &TControl::SetLeft),
       IntegerProperty<TControl>("Top", "top", &TControl::SetTop),
       IntegerProperty<TControl>("Width", "width", &TControl::SetWidth),
       IntegerProperty<TControl>("Height", "height", &TControl::SetHeight),
       BooleanProperty<TControl>("Visible", "visible", &TControl::SetVisible),
       BooleanProperty<TControl>("Enabled", "enabled", &TControl::SetEnabled),
       StringProperty<TControl>("Hint", "hint", &TControl::SetHint),
       BooleanProperty<TControl>("ShowHint", kNotShown, &TControl::SetShowHint),
       ReferenceProperty<TControl, TPopupMenu>("PopupMenu", "popupMenu", "TPopupMenu",
                                               &TControl::SetPopupMenu),
       NotifyEventProperty<TControl>("OnClick", &TControl::OnClick),
       MouseEventProperty<TControl>("OnMouseDown", &TControl::OnMouseDown)},
      kRootClassName,
      {Field<TControl>("parent", [](const TControl& c) { return Ref(c.Parent()); }),
       Field<TControl>("enabled", [](const TControl& c) { return c.Enabled(); }),
       Field<TControl>("visible", [](const TControl& c) { return c.Visible(); }),
       Field<TControl>("usable", [](const TControl& c) { return c.Usable(); }),
       Field<TControl>("left", [](const TControl& c) { return c.Left(); }),
       Field<TControl>("top", [](const TControl& c) { return c.Top(); }),
       Field<TControl>("width", [](const TControl& c) { return c.Width(); }),
       Field<TControl>("height", [](const TControl& c) { return c.Height(); }),
       Field<TControl>(
           "hint", [](const TControl& c) { return Text(c.Hint()); }, true),
       Field<TControl>(
           "popupMenu", [](const TControl& c) { return Ref(c.PopupMenu()); }, true)});
  // Both properties are accepted from a form text but have no field, so a dump does not reveal
  // them.
  Register<TWinControl>(
      "TWinControl", nullptr,
      {IntegerProperty<TWinControl>("TabOrder", kNotShown, &TWinControl::SetTabOrder),
       BooleanProperty<TWinControl>("TabStop", kNotShown, &TWinControl::SetTabStop)},
      "TControl");

  // The form's own properties: the dump shows the form in its head, not as a component.
  Register<TCustomForm>(
      "TCustomForm", nullptr,
      {StringProperty<TCustomForm>("Caption", kNotShown, &TCustomForm::SetCaption),
       EnumProperty<TCustomForm, TFormBorderStyle>(
           "BorderStyle", kNotShown,
           {{"bsNone", TFormBorderStyle::bsNone},
            {"bsSingle", TFormBorderStyle::bsSingle},
            {"bsSizeable", TFormBorderStyle::bsSizeable},
            {"bsDialog", TFormBorderStyle::bsDialog},
            {"bsToolWindow", TFormBorderStyle::bsToolWindow}},
           &TCustomForm::SetBorderStyle),
       EnumProperty<TCustomForm, TPosition>("Position", kNotShown,
                                            {{"poDesigned", TPosition::poDesigned},
                                             {"poDefault", TPosition::poDefault},
                                             {"poScreenCenter", TPosition::poScreenCenter}},
                                            &TCustomForm::SetPosition),
       Property<TCustomForm>("ClientWidth", kNotShown, ToInteger,
                             [](TCustomForm& form, int width, TReadContext&) {
                               // SetClientSize takes both dimensions, so the other one is read
                               // back and passed along unchanged. A width of 400 followed by a
                               // height of 300 calls it with (400, old height) and then (400,
                               // 300); the reverse order ends with the same size.
                               form.SetClientSize(width, form.ClientHeight());
                             }),
       Property<TCustomForm>("ClientHeight", kNotShown, ToInteger,
                             [](TCustomForm& form, int height, TReadContext&) {
                               // The counterpart of ClientWidth: the current width is kept.
                               form.SetClientSize(form.ClientWidth(), height);
                             }),
       NotifyEventProperty<TCustomForm>("OnCreate", &TCustomForm::OnCreate),
       DesignOnlyProperty("Color", ToColour), DesignOnlyProperty("Font.Name", ToString),
       DesignOnlyProperty("Font.Height", ToInteger), DesignOnlyProperty("Font.Color", ToColour),
       DesignOnlyProperty("Font.Style", ToFontStyles),
       DesignOnlyProperty("PixelsPerInch", ToInteger), DesignOnlyProperty("TextHeight", ToInteger)},
      "TWinControl");
  // Adds nothing to TCustomForm but the name, so that a form text or a descendant can refer to
  // "TForm". It has no factory either.
  Register<TForm>("TForm", nullptr, {}, "TCustomForm");

  // FocusControl accepts every TWinControl and is resolved late, so a label may stand before the
  // control it belongs to. The dotted Font names are separate properties that each change one
  // field of the same font.
  Register<TLabel>(
      "TLabel", Factory<TLabel>(),
      {StringProperty<TLabel>("Caption", "caption", &TLabel::SetCaption),
       ReferenceProperty<TLabel, TWinControl>("FocusControl", "focusControl", "TWinControl",
                                              &TLabel::SetFocusControl),
       BooleanProperty<TLabel>("ShowAccelChar", kNotShown, &TLabel::SetShowAccelChar),
       BooleanProperty<TLabel>("AutoSize", kNotShown, &TLabel::SetAutoSize),
       BooleanProperty<TLabel>("WordWrap", kNotShown, &TLabel::SetWordWrap),
       BooleanProperty<TLabel>("Transparent", kNotShown, &TLabel::SetTransparent),
       EnumProperty<TLabel, TAlignment>("Alignment", kNotShown, AlignmentNames(),
                                        &TLabel::SetAlignment),
       BooleanProperty<TLabel>("ParentFont", kNotShown, &TLabel::SetParentFont),
       LabelFontProperty<std::string>("Font.Name", ToString, &TFont::Name),
       LabelFontProperty<int>("Font.Height", ToInteger, &TFont::Height),
       LabelFontProperty<TColor>("Font.Color", ToColour, &TFont::Color),
       LabelFontProperty<TFontStyles>("Font.Style", ToFontStyles, &TFont::Style)},
      "TControl",
      {Field<TLabel>("caption", [](const TLabel& l) { return Text(l.Caption()); }),
       Field<TLabel>("focusControl", [](const TLabel& l) { return Ref(l.FocusControl()); })});

  // Holds the caption for buttons and check boxes, which both name this class as their base; there
  // is no factory, as it is just their common ground.
  Register<TButtonControl>(
      "TButtonControl", nullptr,
      {StringProperty<TButtonControl>("Caption", "caption", &TButtonControl::SetCaption)},
      "TWinControl", {Field<TButtonControl>("caption", [](const TButtonControl& b) {
        return Text(b.Caption());
      })});
  Register<TButton>(
      "TButton", Factory<TButton>(),
      {BooleanProperty<TButton>("Default", "default", &TButton::SetDefault),
       BooleanProperty<TButton>("Cancel", "cancel", &TButton::SetCancel),
       Property<TButton>(
           "ModalResult", "modalResult",
           [](const TFormValue& value, TReadContext&) {
             // Static inside the lambda, so the table is built on the first conversion and reused.
             // A result without a name can be written as a number, since IntegerOrNamed does not
             // limit it to this list.
             static const Names<int> results = {
                 {"mrNone", mrNone},   {"mrOk", mrOk},       {"mrCancel", mrCancel},
                 {"mrAbort", mrAbort}, {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore},
                 {"mrYes", mrYes},     {"mrNo", mrNo},       {"mrAll", mrAll}};
             return IntegerOrNamed(value, results);
           },
           [](TButton& button, int result, TReadContext&) { button.SetModalResult(result); })},
      "TButtonControl",
      {Field<TButton>("default", [](const TButton& b) { return b.Default(); }),
       Field<TButton>("cancel", [](const TButton& b) { return b.Cancel(); }),
       Field<TButton>("modalResult", [](const TButton& b) { return b.ModalResult(); })});
  // Glyph and Glyph.Data share converter and setter, so either name takes a resource or binary
  // data. NumGlyphs points to the "glyph" field too, because that field shows the bitmap together
  // with its number of glyphs.
  Register<TBitBtn>(
      "TBitBtn", Factory<TBitBtn>(),
      {EnumProperty<TBitBtn, TBitBtnKind>("Kind", kNotShown,
                                          {{"bkCustom", TBitBtnKind::bkCustom},
                                           {"bkOK", TBitBtnKind::bkOK},
                                           {"bkCancel", TBitBtnKind::bkCancel},
                                           {"bkHelp", TBitBtnKind::bkHelp},
                                           {"bkYes", TBitBtnKind::bkYes},
                                           {"bkNo", TBitBtnKind::bkNo},
                                           {"bkClose", TBitBtnKind::bkClose},
                                           {"bkAbort", TBitBtnKind::bkAbort},
                                           {"bkRetry", TBitBtnKind::bkRetry},
                                           {"bkIgnore", TBitBtnKind::bkIgnore},
                                           {"bkAll", TBitBtnKind::bkAll}},
                                          &TBitBtn::SetKind),
       Property<TBitBtn>("Glyph", "glyph", ToBitmapSource,
                         [](TBitBtn& button, const BitmapSource& source, TReadContext&) {
                           LoadGlyph(button, source);
                         }),
       Property<TBitBtn>("Glyph.Data", "glyph", ToBitmapSource,
                         [](TBitBtn& button, const BitmapSource& source, TReadContext&) {
                           LoadGlyph(button, source);
                         }),
       IntegerProperty<TBitBtn>("NumGlyphs", "glyph", &TBitBtn::SetNumGlyphs),
       EnumProperty<TBitBtn, TButtonLayout>("Layout", kNotShown,
                                            {{"blGlyphLeft", TButtonLayout::blGlyphLeft},
                                             {"blGlyphRight", TButtonLayout::blGlyphRight},
                                             {"blGlyphTop", TButtonLayout::blGlyphTop},
                                             {"blGlyphBottom", TButtonLayout::blGlyphBottom}},
                                            &TBitBtn::SetLayout),
       IntegerProperty<TBitBtn>("Spacing", kNotShown, &TBitBtn::SetSpacing),
       IntegerProperty<TBitBtn>("Margin", kNotShown, &TBitBtn::SetMargin)},
      "TButton", {Field<TBitBtn>("glyph", [](const TBitBtn& b) {
        // Passes the address of the button's own bitmap, not a copy, so the value must be used
        // while the button exists.
        return TBitmapRef{&b.Glyph(), b.NumGlyphs()};
      })});

  // OnChange is bound through the queue, so the Text given in the form text is set while the event
  // is still unassigned and does not reach the form's handler.
  Register<TEdit>("TEdit", Factory<TEdit>(),
                  {StringProperty<TEdit>("Text", "text", &TEdit::SetText),
                   BooleanProperty<TEdit>("ReadOnly", "readOnly", &TEdit::SetReadOnly),
                   IntegerProperty<TEdit>("MaxLength", kNotShown, &TEdit::SetMaxLength),
                   NotifyEventProperty<TEdit>("OnChange", &TEdit::OnChange)},
                  "TWinControl",
                  {Field<TEdit>("text", [](const TEdit& e) { return Text(e.Text()); }),
                   Field<TEdit>("readOnly", [](const TEdit& e) { return e.ReadOnly(); })});
  // The caption comes from TButtonControl; just the state and the side of the text are added here.
  Register<TCheckBox>(
      "TCheckBox", Factory<TCheckBox>(),
      {BooleanProperty<TCheckBox>("Checked", "checked", &TCheckBox::SetChecked),
       EnumProperty<TCheckBox, TAlignment>("Alignment", kNotShown, AlignmentNames(),
                                           &TCheckBox::SetAlignment)},
      "TButtonControl",
      {Field<TCheckBox>("checked", [](const TCheckBox& c) { return c.Checked(); })});
  // Declares its own Caption because its base is TWinControl, which has none, unlike the button
  // classes.
  Register<TGroupBox>(
      "TGroupBox", Factory<TGroupBox>(),
      {StringProperty<TGroupBox>("Caption", "caption", &TGroupBox::SetCaption)}, "TWinControl",
      {Field<TGroupBox>("caption", [](const TGroupBox& g) { return Text(g.Caption()); })});
  Register<TComboBox>(
      "TComboBox", Factory<TComboBox>(),
      {StringProperty<TComboBox>("Text", "text", &TComboBox::SetText),
       Property<TComboBox>(
           "Items.Strings", "items",
           [](const TFormValue& value, TReadContext&) { return StringListValue(value); },
           [](TComboBox& box, const std::vector<std::string>& lines, TReadContext&) {
             // Cleared first, so the value replaces the list: setting the lines "a" and "b" leaves
             // exactly these two, whatever the box held before.
             box.Items().Clear();
             for (const std::string& line : lines) box.Items().Add(line);
           }),
       IntegerProperty<TComboBox>("ItemIndex", "itemIndex", &TComboBox::SetItemIndex),
       IntegerProperty<TComboBox>("ItemHeight", kNotShown, &TComboBox::SetItemHeight),
       EnumProperty<TComboBox, TComboBoxStyle>(
           "Style", kNotShown,
           {{"csDropDown", TComboBoxStyle::csDropDown},
            {"csSimple", TComboBoxStyle::csSimple},
            {"csDropDownList", TComboBoxStyle::csDropDownList},
            {"csOwnerDrawFixed", TComboBoxStyle::csOwnerDrawFixed},
            {"csOwnerDrawVariable", TComboBoxStyle::csOwnerDrawVariable}},
           &TComboBox::SetStyle),
       IntegerProperty<TComboBox>("DropDownCount", kNotShown, &TComboBox::SetDropDownCount),
       IntegerProperty<TComboBox>("MaxLength", kNotShown, &TComboBox::SetMaxLength),
       NotifyEventProperty<TComboBox>("OnChange", &TComboBox::OnChange)},
      "TWinControl",
      {Field<TComboBox>("text", [](const TComboBox& c) { return Text(c.Text()); }),
       Field<TComboBox>("items", [](const TComboBox& c) { return c.Items().Lines(); }),
       Field<TComboBox>("itemIndex", [](const TComboBox& c) { return c.ItemIndex(); })});

  // The count setters check against the grid's current state, so the order of calls matters: with
  // 5 columns, SetFixedCols(6) throws until the column count is at least 7. DefaultColWidth points
  // to "colWidths" because setting it overwrites the width of every column. Among the options,
  // goRowSelect widens selections to whole rows, and goColSizing lets UserSetColWidth work.
  Register<TStringGrid>(
      "TStringGrid", Factory<TStringGrid>(),
      {IntegerProperty<TStringGrid>("ColCount", "colCount", &TStringGrid::SetColCount),
       IntegerProperty<TStringGrid>("RowCount", "rowCount", &TStringGrid::SetRowCount),
       IntegerProperty<TStringGrid>("FixedCols", "fixedCols", &TStringGrid::SetFixedCols),
       IntegerProperty<TStringGrid>("FixedRows", "fixedRows", &TStringGrid::SetFixedRows),
       IntegerProperty<TStringGrid>("DefaultColWidth", "colWidths",
                                    &TStringGrid::SetDefaultColWidth),
       IntegerProperty<TStringGrid>("DefaultRowHeight", kNotShown,
                                    &TStringGrid::SetDefaultRowHeight),
       SetProperty<TStringGrid>("Options", kNotShown,
                                {{"goFixedVertLine", goFixedVertLine},
                                 {"goFixedHorzLine", goFixedHorzLine},
                                 {"goVertLine", goVertLine},
                                 {"goHorzLine", goHorzLine},
                                 {"goRangeSelect", goRangeSelect},
                                 {"goDrawFocusSelected", goDrawFocusSelected},
                                 {"goRowSizing", goRowSizing},
                                 {"goColSizing", goColSizing},
                                 {"goRowMoving", goRowMoving},
                                 {"goColMoving", goColMoving},
                                 {"goEditing", goEditing},
                                 {"goTabs", goTabs},
                                 {"goRowSelect", goRowSelect},
                                 {"goAlwaysShowEditor", goAlwaysShowEditor},
                                 {"goThumbTracking", goThumbTracking}},
                                &TStringGrid::SetOptions)},
      "TWinControl",
      {Field<TStringGrid>("rowCount", [](const TStringGrid& g) { return g.RowCount(); }),
       Field<TStringGrid>("colCount", [](const TStringGrid& g) { return g.ColCount(); }),
       Field<TStringGrid>("fixedRows", [](const TStringGrid& g) { return g.FixedRows(); }),
       Field<TStringGrid>("fixedCols", [](const TStringGrid& g) { return g.FixedCols(); }),
       Field<TStringGrid>("colWidths",
                          [](const TStringGrid& g) {
                            std::vector<int> widths;
                            // Runs from column 0, so fixed columns are included and position i in
                            // the list is the width of column i.
                            for (int col = 0; col < g.ColCount(); ++col)
                              widths.push_back(g.ColWidths(col));
                            return widths;
                          }),
       Field<TStringGrid>("cells",
                          [](const TStringGrid& g) {
                            TStringRows rows;
                            for (int row = 0; row < g.RowCount(); ++row) {
                              // The reference to the new row stays valid during the inner loop, as
                              // rows does not grow again until the next pass. The result is row by
                              // row, although Cells takes the column first: 2 rows of 3 columns
                              // give two lists of three texts.
                              std::vector<std::string>& cells = rows.emplace_back();
                              for (int col = 0; col < g.ColCount(); ++col)
                                cells.push_back(g.Cells(col, row));
                            }
                            return rows;
                          }),
       Field<TStringGrid>("selectedRow", [](const TStringGrid& g) { return g.Row(); })});

  // Shared by the outer and the inner bevel; each property definition keeps its own copy.
  static const Names<TPanelBevel> bevels = {{"bvNone", TPanelBevel::bvNone},
                                            {"bvLowered", TPanelBevel::bvLowered},
                                            {"bvRaised", TPanelBevel::bvRaised},
                                            {"bvSpace", TPanelBevel::bvSpace}};
  // Color and ParentColor affect each other: SetColor switches the parent's colour off, so the
  // later of the two calls decides which one applies.
  Register<TPanel>(
      "TPanel", Factory<TPanel>(),
      {StringProperty<TPanel>("Caption", "caption", &TPanel::SetCaption),
       EnumProperty<TPanel, TPanelBevel>("BevelOuter", kNotShown, bevels, &TPanel::SetBevelOuter),
       EnumProperty<TPanel, TPanelBevel>("BevelInner", kNotShown, bevels, &TPanel::SetBevelInner),
       IntegerProperty<TPanel>("BevelWidth", kNotShown, &TPanel::SetBevelWidth),
       IntegerProperty<TPanel>("BorderWidth", kNotShown, &TPanel::SetBorderWidth),
       EnumProperty<TPanel, TAlignment>("Alignment", kNotShown, AlignmentNames(),
                                        &TPanel::SetAlignment),
       Property<TPanel>(
           "Color", kNotShown, ToColour,
           [](TPanel& panel, TColor colour, TReadContext&) { panel.SetColor(colour); }),
       BooleanProperty<TPanel>("ParentColor", kNotShown, &TPanel::SetParentColor)},
      "TWinControl", {Field<TPanel>("caption", [](const TPanel& p) { return Text(p.Caption()); })});

  // As with a button's glyph, both picture names accept a resource or binary data. The base is
  // TControl, so TabOrder and TabStop are not among an image's properties.
  Register<TImage>("TImage", Factory<TImage>(),
                   {BooleanProperty<TImage>("AutoSize", kNotShown, &TImage::SetAutoSize),
                    BooleanProperty<TImage>("Transparent", kNotShown, &TImage::SetTransparent),
                    BooleanProperty<TImage>("Stretch", kNotShown, &TImage::SetStretch),
                    Property<TImage>("Picture.Bitmap", "picture", ToBitmapSource,
                                     [](TImage& image, const BitmapSource& source, TReadContext&) {
                                       LoadPicture(image, source);
                                     }),
                    Property<TImage>("Picture.Data", "picture", ToBitmapSource,
                                     [](TImage& image, const BitmapSource& source, TReadContext&) {
                                       LoadPicture(image, source);
                                     })},
                   "TControl", {Field<TImage>("picture", [](const TImage& i) {
                     // An image has no number of glyphs, so that part stays empty, where TBitBtn
                     // fills it in.
                     return TBitmapRef{&i.Picture().Bitmap(), std::nullopt};
                   })});

  // Not a control, so it hangs directly below the root class and its position and size fields stay
  // empty. The items field refers to the menu's root item, from which the whole tree can be
  // reached.
  Register<TPopupMenu>(
      "TPopupMenu", Factory<TPopupMenu>(),
      {NotifyEventProperty<TPopupMenu>("OnPopup", &TPopupMenu::OnPopup)}, kRootClassName,
      {Field<TPopupMenu>("items", [](const TPopupMenu& m) { return TMenuItemsRef{&m.Items()}; })});
  // Gives four of the head fields a value and leaves position and size as none. "usable" follows
  // ChooseRefusal, so an enabled item still shows false if it opens a submenu, is a separator, or
  // sits below a hidden or disabled parent.
  Register<TMenuItem>(
      "TMenuItem", Factory<TMenuItem>(),
      {StringProperty<TMenuItem>("Caption", "caption", &TMenuItem::SetCaption),
       BooleanProperty<TMenuItem>("Enabled", "enabled", &TMenuItem::SetEnabled),
       BooleanProperty<TMenuItem>("Visible", "visible", &TMenuItem::SetVisible),
       BooleanProperty<TMenuItem>("Checked", "checked", &TMenuItem::SetChecked),
       NotifyEventProperty<TMenuItem>("OnClick", &TMenuItem::OnClick)},
      kRootClassName,
      {Field<TMenuItem>("parent", [](const TMenuItem& item) { return Ref(MenuParent(item)); }),
       Field<TMenuItem>("enabled", [](const TMenuItem& item) { return item.Enabled(); }),
       Field<TMenuItem>("visible", [](const TMenuItem& item) { return item.Visible(); }),
       Field<TMenuItem>("usable",
                        [](const TMenuItem& item) { return item.ChooseRefusal() == nullptr; }),
       Field<TMenuItem>("caption", [](const TMenuItem& item) { return Text(item.Caption()); }),
       Field<TMenuItem>("checked", [](const TMenuItem& item) { return item.Checked(); })});
}

}  // namespace classlib
