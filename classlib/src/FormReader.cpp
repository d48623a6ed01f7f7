// The form reader: the text's tokens and syntax tree, the class registry with the property
// tables of the class library's classes, and the two passes of reading (check, then create).
#include "classlib/FormReader.h"

#include <limits>
#include <set>
#include <utility>

#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Grids.h"
#include "classlib/Menus.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"

namespace classlib {

namespace {

std::string LineText(int line) { return "line " + std::to_string(line) + ": "; }

// --- Tokens

enum class TokenKind { kEnd, kIdentifier, kInteger, kString, kBinary, kSymbol };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // identifier, string, or the symbol
  std::int64_t integer = 0;
  std::vector<std::uint8_t> bytes;
  int line = 1;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kEnd:
      return "the end of the text";
    case TokenKind::kIdentifier:
      return "'" + token.text + "'";
    case TokenKind::kInteger:
      return "the number " + std::to_string(token.integer);
    case TokenKind::kString:
      return "a string";
    case TokenKind::kBinary:
      return "binary data";
    case TokenKind::kSymbol:
      return "'" + token.text + "'";
  }
  return "?";
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    SkipBlanks();
    Token token;
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    char c = text_[pos_];
    if (IsLetter(c)) {
      token.kind = TokenKind::kIdentifier;
      token.text = ReadDottedName();
    } else if (IsDigit(c) || c == '$') {
      token.kind = TokenKind::kInteger;
      token.integer = ReadNumber();
    } else if (c == '\'' || c == '#') {
      token.kind = TokenKind::kString;
      token.text = ReadString();
    } else if (c == '{') {
      token.kind = TokenKind::kBinary;
      token.bytes = ReadBinary();
    } else if (std::string_view("=:[](),+-<>").find(c) != std::string_view::npos) {
      token.kind = TokenKind::kSymbol;
      token.text = std::string(1, c);
      ++pos_;
    } else {
      unsigned code = static_cast<unsigned char>(c);
      Fail(code > 32 && code < 127 ? "unexpected character '" + std::string(1, c) + "'"
                                   : "unexpected character #" + std::to_string(code));
    }
    return token;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(LineText(line_) + message);
  }

  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  std::string ReadName() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string ReadDottedName() {
    std::string name = ReadName();
    while (At('.') && pos_ + 1 < text_.size() && IsLetter(text_[pos_ + 1])) {
      ++pos_;
      name += '.' + ReadName();
    }
    return name;
  }

  std::int64_t ReadNumber() {
    int base = 10;
    if (At('$')) {
      base = 16;
      ++pos_;
    }
    std::size_t start = pos_;
    std::int64_t value = 0;
    for (int digit;
         pos_ < text_.size() && (digit = HexDigit(text_[pos_])) >= 0 && (base == 16 || digit < 10);
         ++pos_) {
      if (value > (std::numeric_limits<std::int64_t>::max() - digit) / base) {
        Fail("number too large");
      }
      value = value * base + digit;
    }
    if (pos_ == start) Fail("digits expected after '$'");
    if (pos_ < text_.size() && (IsLetter(text_[pos_]) || text_[pos_] == '.')) {
      Fail("malformed number");
    }
    return value;
  }

  // Quoted runs ('it''s') and character codes (#13, #$0D), written next to each other.
  std::string ReadString() {
    std::string value;
    while (At('\'') || At('#')) {
      if (At('#')) {
        ++pos_;
        if (!At('$') && !(pos_ < text_.size() && IsDigit(text_[pos_]))) {
          Fail("character code expected after '#'");
        }
        std::int64_t code = ReadNumber();
        if (code > 255) Fail("character code #" + std::to_string(code) + " is above 255");
        value += static_cast<char>(static_cast<unsigned char>(code));
        continue;
      }
      ++pos_;
      while (true) {
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
          Fail("unterminated string");
        }
        char c = text_[pos_++];
        if (c != '\'') {
          value += c;
        } else if (At('\'')) {
          value += '\'';
          ++pos_;
        } else {
          break;
        }
      }
    }
    return value;
  }

  std::vector<std::uint8_t> ReadBinary() {
    ++pos_;  // {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    while (true) {
      SkipBlanks();
      if (pos_ >= text_.size()) Fail("unterminated binary data: '}' expected");
      char c = text_[pos_++];
      if (c == '}') break;
      int digit = HexDigit(c);
      if (digit < 0) Fail("hexadecimal digit expected in binary data");
      if (high < 0) {
        high = digit;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
        high = -1;
      }
    }
    if (high >= 0) Fail("odd number of hexadecimal digits in binary data");
    return bytes;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// --- Syntax tree

struct PropertyNode {
  std::string name;
  TFormValue value;
  int line = 0;
};

struct ObjectNode {
  std::string name;
  std::string class_name;
  int line = 0;
  std::vector<PropertyNode> properties;
  std::vector<ObjectNode> children;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  ObjectNode ParseForm() {
    if (token_.kind == TokenKind::kEnd) Fail("the text is empty: 'object' expected");
    ObjectNode root = ParseObject();
    if (token_.kind != TokenKind::kEnd) Fail("text after the form's 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(LineText(token_.line) + message);
  }
  void Advance() { token_ = lexer_.Next(); }
  bool IsKeyword(std::string_view word) const {
    return token_.kind == TokenKind::kIdentifier && CompareText(token_.text, word) == 0;
  }
  bool IsSymbol(char symbol) const {
    return token_.kind == TokenKind::kSymbol && token_.text[0] == symbol;
  }
  void ExpectSymbol(char symbol) {
    if (!IsSymbol(symbol)) {
      Fail("'" + std::string(1, symbol) + "' expected but " + Describe(token_) + " found");
    }
    Advance();
  }
  std::string ExpectName(const char* what) {
    if (token_.kind != TokenKind::kIdentifier || token_.text.find('.') != std::string::npos) {
      Fail(std::string(what) + " expected but " + Describe(token_) + " found");
    }
    std::string name = token_.text;
    Advance();
    return name;
  }

  ObjectNode ParseObject() {
    if (IsKeyword("inherited") || IsKeyword("inline")) {
      Fail("inherited form texts are not supported");
    }
    if (!IsKeyword("object")) Fail("'object' expected but " + Describe(token_) + " found");
    ObjectNode node;
    node.line = token_.line;
    Advance();
    node.name = ExpectName("a component name");
    ExpectSymbol(':');
    node.class_name = ExpectName("a class name");
    while (true) {
      if (IsKeyword("end")) {
        Advance();
        return node;
      }
      if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
        node.children.push_back(ParseObject());
      } else if (token_.kind == TokenKind::kIdentifier) {
        PropertyNode property;
        property.line = token_.line;
        property.name = token_.text;
        Advance();
        ExpectSymbol('=');
        property.value = ParseValue();
        node.properties.push_back(std::move(property));
      } else if (token_.kind == TokenKind::kEnd) {
        Fail("'end' of " + node.name + " (line " + std::to_string(node.line) + ") expected");
      } else {
        Fail("a property, 'object' or 'end' expected but " + Describe(token_) + " found");
      }
    }
  }

  TFormValue ParseValue() {
    TFormValue value;
    value.line = token_.line;
    if (IsSymbol('-') || IsSymbol('+')) {
      bool negative = IsSymbol('-');
      Advance();
      if (token_.kind != TokenKind::kInteger) Fail("a number expected after the sign");
      value.kind = TFormValue::Kind::kInteger;
      value.integer = negative ? -token_.integer : token_.integer;
      Advance();
    } else if (token_.kind == TokenKind::kInteger) {
      value.kind = TFormValue::Kind::kInteger;
      value.integer = token_.integer;
      Advance();
    } else if (token_.kind == TokenKind::kString) {
      value.kind = TFormValue::Kind::kString;
      value.text = token_.text;
      Advance();
      while (IsSymbol('+')) {
        Advance();
        if (token_.kind != TokenKind::kString) Fail("a string expected after '+'");
        value.text += token_.text;
        Advance();
      }
    } else if (token_.kind == TokenKind::kBinary) {
      value.kind = TFormValue::Kind::kBinary;
      value.bytes = std::move(token_.bytes);
      Advance();
    } else if (IsSymbol('[')) {
      value.kind = TFormValue::Kind::kSet;
      Advance();
      while (!IsSymbol(']')) {
        if (!value.names.empty()) ExpectSymbol(',');
        value.names.push_back(ExpectName("a set element"));
      }
      Advance();
    } else if (IsSymbol('(')) {
      value.kind = TFormValue::Kind::kList;
      Advance();
      while (!IsSymbol(')')) {
        if (token_.kind == TokenKind::kEnd) Fail("')' expected to close the list");
        value.items.push_back(ParseValue());
      }
      Advance();
    } else if (IsSymbol('<')) {
      Fail("collections ('<' ... '>') are not supported");
    } else if (token_.kind == TokenKind::kIdentifier &&
               token_.text.find('.') == std::string::npos) {
      value.kind = TFormValue::Kind::kIdentifier;
      value.text = token_.text;
      Advance();
      if (CompareText(value.text, "resource") == 0 && token_.kind == TokenKind::kString) {
        value.kind = TFormValue::Kind::kResource;
        value.text = token_.text;
        Advance();
      }
    } else {
      Fail("a value expected but " + Describe(token_) + " found");
    }
    return value;
  }

  Lexer lexer_;
  Token token_;
};

// --- Class registry

struct ClassEntry {
  std::string name;
  TComponentFactory factory;
  std::map<std::string, TPropertyDef> properties;  // by upper-cased name
  std::string base;                                // upper-cased; "" for none
};

class ClassRegistry;
void RegisterStandardClasses(ClassRegistry& registry);

class ClassRegistry {
 public:
  static ClassRegistry& Instance() {
    static ClassRegistry registry = [] {
      ClassRegistry standard;
      RegisterStandardClasses(standard);
      return standard;
    }();
    return registry;
  }

  void Register(const std::string& name, TComponentFactory factory,
                std::vector<TPropertyDef> properties, const std::string& base) {
    std::string key = UpperCase(name);
    std::string base_key = UpperCase(base);
    for (std::string up = base_key; !up.empty(); up = classes_.at(up).base) {
      if (classes_.count(up) == 0) throw EReadError("base class " + base + " is not registered");
      if (up == key) throw EReadError("class " + name + " cannot be its own base class");
    }
    ClassEntry entry{name, std::move(factory), {}, base_key};
    for (TPropertyDef& property : properties) {
      std::string property_key = UpperCase(property.name);
      entry.properties[property_key] = std::move(property);
    }
    classes_[key] = std::move(entry);
  }

  const ClassEntry* Find(std::string_view name) const {
    auto it = classes_.find(UpperCase(name));
    return it == classes_.end() ? nullptr : &it->second;
  }

  const TPropertyDef* FindProperty(const ClassEntry& entry, std::string_view name) const {
    std::string key = UpperCase(name);
    for (const ClassEntry* e = &entry; e != nullptr;
         e = e->base.empty() ? nullptr : Find(e->base)) {
      auto it = e->properties.find(key);
      if (it != e->properties.end()) return &it->second;
    }
    return nullptr;
  }

 private:
  std::map<std::string, ClassEntry> classes_;  // by upper-cased name
};

ClassRegistry& Registry() { return ClassRegistry::Instance(); }

// --- Reading

// Destroys the components created so far, last created first, unless the reading succeeded.
class CreatedComponents {
 public:
  CreatedComponents() = default;
  CreatedComponents(const CreatedComponents&) = delete;
  CreatedComponents& operator=(const CreatedComponents&) = delete;
  ~CreatedComponents() {
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) delete *it;
  }
  void Add(TComponent* component) { components_.push_back(component); }
  void Keep() { components_.clear(); }

 private:
  std::vector<TComponent*> components_;
};

class FormReading final : public TReadContext {
 public:
  FormReading(TCustomForm& form, const TMethodTable& methods, HINSTANCE module,
              const ObjectNode& root)
      : form_(form), methods_(methods), module_(module), root_(root) {}

  void Run() {
    const ClassEntry& root_entry = RootEntry();
    CollectNames(root_, true);
    checking_ = true;
    CheckProperties(root_, root_entry);
    for (const ObjectNode& child : root_.children) CheckObject(child);
    checking_ = false;

    std::string old_name = form_.Name();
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
    RunLater();
    ApplyProperties(form_, root_, root_entry);
    RunLater();
    created.Keep();
    restore.keep = true;
  }

  TCustomForm& Form() const override { return form_; }
  HINSTANCE Module() const override { return module_; }
  const TMethodTable& Methods() const override { return methods_; }
  bool Declares(const std::string& name) const override {
    return names_.count(UpperCase(name)) != 0 || form_.FindComponent(name) != nullptr;
  }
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

  const ClassEntry& RootEntry() const {
    if (CompareText(root_.class_name, form_.ClassName()) != 0) {
      Fail(root_.line,
           "the text describes a " + root_.class_name + " but the form is a " + form_.ClassName());
    }
    if (const ClassEntry* entry = Registry().Find(form_.ClassName())) return *entry;
    return *Registry().Find("TCustomForm");
  }

  void CollectNames(const ObjectNode& node, bool is_root) {
    if (!names_.insert(UpperCase(node.name)).second ||
        (!is_root && form_.FindComponent(node.name) != nullptr)) {
      Fail(node.line, "a component named " + node.name + " exists already");
    }
    for (const ObjectNode& child : node.children) CollectNames(child, false);
  }

  void CheckObject(const ObjectNode& node) {
    const ClassEntry* entry = Registry().Find(node.class_name);
    if (entry == nullptr) Fail(node.line, "class " + node.class_name + " not found");
    if (!entry->factory) {
      Fail(node.line, "class " + node.class_name + " cannot be created in a form text");
    }
    CheckProperties(node, *entry);
    for (const ObjectNode& child : node.children) CheckObject(child);
  }

  void CheckProperties(const ObjectNode& node, const ClassEntry& entry) {
    for (const PropertyNode& property : node.properties) {
      if (Registry().FindProperty(entry, property.name) == nullptr) {
        Fail(property.line, "property " + property.name + " does not exist in " + entry.name);
      }
    }
    RunHandlers(nullptr, node, entry);
  }

  void ApplyProperties(TComponent& target, const ObjectNode& node, const ClassEntry& entry) {
    RunHandlers(&target, node, entry);
  }

  void RunHandlers(TComponent* target, const ObjectNode& node, const ClassEntry& entry) {
    for (const PropertyNode& property : node.properties) {
      const TPropertyDef* def = Registry().FindProperty(entry, property.name);
      line_ = property.line;
      label_ = property.name + " of " + node.name;
      try {
        def->handler(target, property.value, *this);
      } catch (const std::exception& error) {
        Fail(property.line, label_ + ": " + error.what());
      }
    }
  }

  void CreateChildren(TComponent& parent, const ObjectNode& node, CreatedComponents& created) {
    for (const ObjectNode& child : node.children) {
      const ClassEntry& entry = *Registry().Find(child.class_name);
      TComponent* component = nullptr;
      try {
        component = entry.factory(&form_);
      } catch (const std::exception& error) {
        Fail(child.line, "cannot create " + child.name + ": " + error.what());
      }
      if (component == nullptr) Fail(child.line, "cannot create " + child.name);
      created.Add(component);
      component->SetName(child.name);
      Place(*component, parent, child);
      ApplyProperties(*component, child, entry);
      CreateChildren(*component, child, created);
    }
  }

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

const TMethodTable& MethodsOf(const TCustomForm& form) {
  static const TMethodTable kNone;
  auto* published = dynamic_cast<const TPublishedMethods*>(&form);
  return published != nullptr ? published->PublishedMethods() : kNone;
}

}  // namespace

// --- TMethodTable

void TMethodTable::Add(const std::string& name, TNotifyEvent handler) {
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

void ExpectKind(const TFormValue& value, TFormValue::Kind kind) {
  if (value.kind != kind) {
    throw EReadError(std::string(KindName(kind)) + " expected but " + KindName(value.kind) +
                     " found");
  }
}

}  // namespace

int IntegerValue(const TFormValue& value) {
  ExpectKind(value, TFormValue::Kind::kInteger);
  if (value.integer < std::numeric_limits<int>::min() ||
      value.integer > std::numeric_limits<int>::max()) {
    throw EReadError("the number " + std::to_string(value.integer) + " is out of range");
  }
  return static_cast<int>(value.integer);
}

const std::string& StringValue(const TFormValue& value) {
  ExpectKind(value, TFormValue::Kind::kString);
  return value.text;
}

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

void RegisterComponentClass(const std::string& class_name, TComponentFactory factory,
                            std::vector<TPropertyDef> properties, const std::string& base_class) {
  Registry().Register(class_name, std::move(factory), std::move(properties), base_class);
}

void ReadComponentText(TCustomForm& form, std::string_view text, HINSTANCE module) {
  ReadComponentText(form, text, MethodsOf(form), module);
}

void ReadComponentText(TCustomForm& form, std::string_view text, const TMethodTable& methods,
                       HINSTANCE module) {
  ObjectNode root = Parser(text).ParseForm();
  FormReading(form, methods, module, root).Run();
}

void ReadComponentResource(TCustomForm& form, HINSTANCE module, const std::string& resource_name) {
  auto data = FindResourceData(module, kRtRcData, resource_name);
  if (!data) throw EResNotFound("Resource " + resource_name + " not found");
  std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
  ReadComponentText(form, text, MethodsOf(form), module);
}

void ThrowChildNotFound(const TComponent& owner, const std::string& name, const TComponent* found) {
  std::string where = owner.Name().empty() ? owner.ClassName() : owner.Name();
  if (found == nullptr) throw EReadError("component " + name + " not found in " + where);
  throw EReadError("component " + name + " of " + where + " is a " + found->ClassName() +
                   ", not of the class expected");
}

// --- The property tables of the class library's classes

namespace {

template <class T>
T& Target(TComponent& component) {
  if (auto* typed = dynamic_cast<T*>(&component)) return *typed;
  throw EReadError("the property does not belong to a " + component.ClassName());
}

// A property whose value convert(value, context) turns into what set(target, converted)
// stores; on the checking pass only convert runs.
template <class T, class Convert, class Set>
TPropertyDef Property(std::string name, Convert convert, Set set) {
  return {std::move(name),
          [convert, set](TComponent* target, const TFormValue& value, TReadContext& context) {
            auto converted = convert(value, context);
            if (target != nullptr) set(Target<T>(*target), converted, context);
          }};
}

int ToInteger(const TFormValue& value, TReadContext&) { return IntegerValue(value); }
bool ToBoolean(const TFormValue& value, TReadContext&) { return BooleanValue(value); }
std::string ToString(const TFormValue& value, TReadContext&) { return StringValue(value); }

template <class T>
TPropertyDef IntegerProperty(std::string name, void (T::*set)(int)) {
  return Property<T>(std::move(name), ToInteger,
                     [set](T& target, int value, TReadContext&) { (target.*set)(value); });
}

template <class T>
TPropertyDef BooleanProperty(std::string name, void (T::*set)(bool)) {
  return Property<T>(std::move(name), ToBoolean,
                     [set](T& target, bool value, TReadContext&) { (target.*set)(value); });
}

template <class T>
TPropertyDef StringProperty(std::string name, void (T::*set)(const std::string&)) {
  return Property<T>(
      std::move(name), ToString,
      [set](T& target, const std::string& value, TReadContext&) { (target.*set)(value); });
}

// Identifiers that stand for values: enumeration names, colour names, set elements.
template <class V>
using Names = std::vector<std::pair<std::string, V>>;

template <class V>
V Named(const std::string& identifier, const Names<V>& names) {
  for (const auto& [name, value] : names) {
    if (CompareText(name, identifier) == 0) return value;
  }
  std::string known;
  for (const auto& entry : names) known += (known.empty() ? "" : ", ") + entry.first;
  throw EReadError("unknown value " + identifier + " (expected one of " + known + ")");
}

template <class T, class E>
TPropertyDef EnumProperty(std::string name, Names<E> names, void (T::*set)(E)) {
  return Property<T>(
      std::move(name),
      [names](const TFormValue& value, TReadContext&) {
        return Named(IdentifierValue(value), names);
      },
      [set](T& target, E value, TReadContext&) { (target.*set)(value); });
}

template <class T>
TPropertyDef SetProperty(std::string name, Names<unsigned> bits, void (T::*set)(unsigned)) {
  return Property<T>(
      std::move(name),
      [bits](const TFormValue& value, TReadContext&) {
        unsigned result = 0;
        for (const std::string& element : SetValue(value)) result |= Named(element, bits);
        return result;
      },
      [set](T& target, unsigned value, TReadContext&) { (target.*set)(value); });
}

// An integer, or one of the named values.
int IntegerOrNamed(const TFormValue& value, const Names<int>& names) {
  if (value.kind == TFormValue::Kind::kIdentifier) return Named(value.text, names);
  if (value.kind != TFormValue::Kind::kInteger) {
    throw EReadError("a number or a name expected");
  }
  return IntegerValue(value);
}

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

TColor ToColour(const TFormValue& value, TReadContext&) {
  return IntegerOrNamed(value, ColourNames());
}

TFontStyles ToFontStyles(const TFormValue& value, TReadContext&) {
  static const Names<unsigned> styles = {{"fsBold", fsBold},
                                         {"fsItalic", fsItalic},
                                         {"fsUnderline", fsUnderline},
                                         {"fsStrikeOut", fsStrikeOut}};
  unsigned result = 0;
  for (const std::string& element : SetValue(value)) result |= Named(element, styles);
  return result;
}

// An event bound to the form's published method of the value's name.
template <class T>
TPropertyDef NotifyEventProperty(std::string name, TNotifyEvent T::*event) {
  return Property<T>(
      std::move(name),
      [](const TFormValue& value, TReadContext& context) {
        const std::string& method = IdentifierValue(value);
        const TNotifyEvent* handler = context.Methods().FindNotify(method);
        if (handler == nullptr) {
          throw EReadError(context.Methods().FindMouse(method) != nullptr
                               ? "method " + method + " is a mouse handler, not a notify one"
                               : "method " + method + " not found");
        }
        return *handler;
      },
      [event](T& target, const TNotifyEvent& handler, TReadContext& context) {
        context.Later([&target, event, handler] { target.*event = handler; });
      });
}

template <class T>
TPropertyDef MouseEventProperty(std::string name, TMouseEvent T::*event) {
  return Property<T>(
      std::move(name),
      [](const TFormValue& value, TReadContext& context) {
        const std::string& method = IdentifierValue(value);
        const TMouseEvent* handler = context.Methods().FindMouse(method);
        if (handler == nullptr) {
          throw EReadError(context.Methods().FindNotify(method) != nullptr
                               ? "method " + method + " is a notify handler, not a mouse one"
                               : "method " + method + " not found");
        }
        return *handler;
      },
      [event](T& target, const TMouseEvent& handler, TReadContext& context) {
        context.Later([&target, event, handler] { target.*event = handler; });
      });
}

// A reference to another component of the form, by name, resolved once all exist.
template <class T, class R>
TPropertyDef ReferenceProperty(std::string name, const char* referred_class, void (T::*set)(R*)) {
  return Property<T>(
      std::move(name),
      [](const TFormValue& value, TReadContext& context) {
        const std::string& referred = IdentifierValue(value);
        if (!context.Declares(referred)) throw EReadError("component " + referred + " not found");
        return referred;
      },
      [set, referred_class](T& target, const std::string& referred, TReadContext& context) {
        context.Later([&target, set, referred, referred_class, &context] {
          TCustomForm& form = context.Form();
          TComponent* component =
              CompareText(referred, form.Name()) == 0 ? &form : form.FindComponent(referred);
          auto* typed = dynamic_cast<R*>(component);
          if (typed == nullptr) {
            throw EReadError("component " + referred + " is not a " + referred_class);
          }
          (target.*set)(typed);
        });
      });
}

struct BitmapSource {
  HINSTANCE module = 0;
  std::string resource;             // a resource of the module, or
  std::vector<std::uint8_t> bytes;  // the bytes of a .bmp file
};

// "resource 'NAME'" or binary data, checked by reading it once.
BitmapSource ToBitmapSource(const TFormValue& value, TReadContext& context) {
  BitmapSource source;
  TBitmap probe;
  if (value.kind == TFormValue::Kind::kResource) {
    if (context.Module() == 0)
      throw EReadError("no module to take resource " + value.text + " from");
    source.module = context.Module();
    source.resource = value.text;
    probe.LoadFromResourceName(source.module, source.resource);
  } else if (value.kind == TFormValue::Kind::kBinary) {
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
  picture.Bitmap().LoadFromBytes(source.bytes.data(), source.bytes.size());
  if (picture.OnChange) picture.OnChange(&picture);
}

void LoadGlyph(TBitBtn& button, const BitmapSource& source) {
  if (!source.resource.empty()) {
    button.LoadGlyphFromResourceName(source.module, source.resource);
  } else {
    button.LoadGlyphFromBytes(source.bytes.data(), source.bytes.size());
  }
}

// A font property of a label: one field of its Font.
template <class V, class Convert>
TPropertyDef LabelFontProperty(std::string name, Convert convert, V TFont::*field) {
  return Property<TLabel>(std::move(name), convert,
                          [field](TLabel& label, const V& value, TReadContext&) {
                            TFont font = label.Font();
                            font.*field = value;
                            label.SetFont(font);
                          });
}

// A property a form text may state that has nothing to set here: its value is checked and
// then dropped.
template <class Convert>
TPropertyDef DesignOnlyProperty(std::string name, Convert convert) {
  return Property<TCustomForm>(std::move(name), convert,
                               [](TCustomForm&, const auto&, TReadContext&) {});
}

template <class T>
TComponentFactory Factory() {
  return [](TComponent* owner) -> TComponent* { return new T(owner); };
}

const Names<TAlignment>& AlignmentNames() {
  static const Names<TAlignment> names = {{"taLeftJustify", TAlignment::taLeftJustify},
                                          {"taRightJustify", TAlignment::taRightJustify},
                                          {"taCenter", TAlignment::taCenter}};
  return names;
}

void RegisterStandardClasses(ClassRegistry& registry) {
  registry.Register("TComponent", nullptr, {}, "");
  registry.Register(
      "TControl", nullptr,
      {IntegerProperty<TControl>("Left", &TControl::SetLeft),
       IntegerProperty<TControl>("Top", &TControl::SetTop),
       IntegerProperty<TControl>("Width", &TControl::SetWidth),
       IntegerProperty<TControl>("Height", &TControl::SetHeight),
       BooleanProperty<TControl>("Visible", &TControl::SetVisible),
       BooleanProperty<TControl>("Enabled", &TControl::SetEnabled),
       StringProperty<TControl>("Hint", &TControl::SetHint),
       BooleanProperty<TControl>("ShowHint", &TControl::SetShowHint),
       ReferenceProperty<TControl, TPopupMenu>("PopupMenu", "TPopupMenu", &TControl::SetPopupMenu),
       NotifyEventProperty<TControl>("OnClick", &TControl::OnClick),
       MouseEventProperty<TControl>("OnMouseDown", &TControl::OnMouseDown)},
      "TComponent");
  registry.Register("TWinControl", nullptr,
                    {IntegerProperty<TWinControl>("TabOrder", &TWinControl::SetTabOrder),
                     BooleanProperty<TWinControl>("TabStop", &TWinControl::SetTabStop)},
                    "TControl");

  registry.Register(
      "TCustomForm", nullptr,
      {StringProperty<TCustomForm>("Caption", &TCustomForm::SetCaption),
       EnumProperty<TCustomForm, TFormBorderStyle>(
           "BorderStyle",
           {{"bsNone", TFormBorderStyle::bsNone},
            {"bsSingle", TFormBorderStyle::bsSingle},
            {"bsSizeable", TFormBorderStyle::bsSizeable},
            {"bsDialog", TFormBorderStyle::bsDialog},
            {"bsToolWindow", TFormBorderStyle::bsToolWindow}},
           &TCustomForm::SetBorderStyle),
       EnumProperty<TCustomForm, TPosition>("Position",
                                            {{"poDesigned", TPosition::poDesigned},
                                             {"poDefault", TPosition::poDefault},
                                             {"poScreenCenter", TPosition::poScreenCenter}},
                                            &TCustomForm::SetPosition),
       Property<TCustomForm>("ClientWidth", ToInteger,
                             [](TCustomForm& form, int width, TReadContext&) {
                               form.SetClientSize(width, form.ClientHeight());
                             }),
       Property<TCustomForm>("ClientHeight", ToInteger,
                             [](TCustomForm& form, int height, TReadContext&) {
                               form.SetClientSize(form.ClientWidth(), height);
                             }),
       NotifyEventProperty<TCustomForm>("OnCreate", &TCustomForm::OnCreate),
       DesignOnlyProperty("Color", ToColour), DesignOnlyProperty("Font.Name", ToString),
       DesignOnlyProperty("Font.Height", ToInteger), DesignOnlyProperty("Font.Color", ToColour),
       DesignOnlyProperty("Font.Style", ToFontStyles),
       DesignOnlyProperty("PixelsPerInch", ToInteger), DesignOnlyProperty("TextHeight", ToInteger)},
      "TWinControl");
  registry.Register("TForm", nullptr, {}, "TCustomForm");

  registry.Register(
      "TLabel", Factory<TLabel>(),
      {StringProperty<TLabel>("Caption", &TLabel::SetCaption),
       ReferenceProperty<TLabel, TWinControl>("FocusControl", "TWinControl",
                                              &TLabel::SetFocusControl),
       BooleanProperty<TLabel>("ShowAccelChar", &TLabel::SetShowAccelChar),
       BooleanProperty<TLabel>("AutoSize", &TLabel::SetAutoSize),
       BooleanProperty<TLabel>("WordWrap", &TLabel::SetWordWrap),
       BooleanProperty<TLabel>("Transparent", &TLabel::SetTransparent),
       EnumProperty<TLabel, TAlignment>("Alignment", AlignmentNames(), &TLabel::SetAlignment),
       BooleanProperty<TLabel>("ParentFont", &TLabel::SetParentFont),
       LabelFontProperty<std::string>("Font.Name", ToString, &TFont::Name),
       LabelFontProperty<int>("Font.Height", ToInteger, &TFont::Height),
       LabelFontProperty<TColor>("Font.Color", ToColour, &TFont::Color),
       LabelFontProperty<TFontStyles>("Font.Style", ToFontStyles, &TFont::Style)},
      "TControl");

  registry.Register("TButtonControl", nullptr,
                    {StringProperty<TButtonControl>("Caption", &TButtonControl::SetCaption)},
                    "TWinControl");
  registry.Register(
      "TButton", Factory<TButton>(),
      {BooleanProperty<TButton>("Default", &TButton::SetDefault),
       BooleanProperty<TButton>("Cancel", &TButton::SetCancel),
       Property<TButton>(
           "ModalResult",
           [](const TFormValue& value, TReadContext&) {
             static const Names<int> results = {
                 {"mrNone", mrNone},   {"mrOk", mrOk},       {"mrCancel", mrCancel},
                 {"mrAbort", mrAbort}, {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore},
                 {"mrYes", mrYes},     {"mrNo", mrNo},       {"mrAll", mrAll}};
             return IntegerOrNamed(value, results);
           },
           [](TButton& button, int result, TReadContext&) { button.SetModalResult(result); })},
      "TButtonControl");
  registry.Register(
      "TBitBtn", Factory<TBitBtn>(),
      {EnumProperty<TBitBtn, TBitBtnKind>("Kind",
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
       Property<TBitBtn>("Glyph", ToBitmapSource,
                         [](TBitBtn& button, const BitmapSource& source, TReadContext&) {
                           LoadGlyph(button, source);
                         }),
       Property<TBitBtn>("Glyph.Data", ToBitmapSource,
                         [](TBitBtn& button, const BitmapSource& source, TReadContext&) {
                           LoadGlyph(button, source);
                         }),
       IntegerProperty<TBitBtn>("NumGlyphs", &TBitBtn::SetNumGlyphs),
       EnumProperty<TBitBtn, TButtonLayout>("Layout",
                                            {{"blGlyphLeft", TButtonLayout::blGlyphLeft},
                                             {"blGlyphRight", TButtonLayout::blGlyphRight},
                                             {"blGlyphTop", TButtonLayout::blGlyphTop},
                                             {"blGlyphBottom", TButtonLayout::blGlyphBottom}},
                                            &TBitBtn::SetLayout),
       IntegerProperty<TBitBtn>("Spacing", &TBitBtn::SetSpacing),
       IntegerProperty<TBitBtn>("Margin", &TBitBtn::SetMargin)},
      "TButton");

  registry.Register("TEdit", Factory<TEdit>(),
                    {StringProperty<TEdit>("Text", &TEdit::SetText),
                     BooleanProperty<TEdit>("ReadOnly", &TEdit::SetReadOnly),
                     IntegerProperty<TEdit>("MaxLength", &TEdit::SetMaxLength),
                     NotifyEventProperty<TEdit>("OnChange", &TEdit::OnChange)},
                    "TWinControl");
  registry.Register("TCheckBox", Factory<TCheckBox>(),
                    {BooleanProperty<TCheckBox>("Checked", &TCheckBox::SetChecked),
                     EnumProperty<TCheckBox, TAlignment>("Alignment", AlignmentNames(),
                                                         &TCheckBox::SetAlignment)},
                    "TButtonControl");
  registry.Register("TGroupBox", Factory<TGroupBox>(),
                    {StringProperty<TGroupBox>("Caption", &TGroupBox::SetCaption)}, "TWinControl");
  registry.Register(
      "TComboBox", Factory<TComboBox>(),
      {StringProperty<TComboBox>("Text", &TComboBox::SetText),
       Property<TComboBox>(
           "Items.Strings",
           [](const TFormValue& value, TReadContext&) { return StringListValue(value); },
           [](TComboBox& box, const std::vector<std::string>& lines, TReadContext&) {
             box.Items().Clear();
             for (const std::string& line : lines) box.Items().Add(line);
           }),
       IntegerProperty<TComboBox>("ItemIndex", &TComboBox::SetItemIndex),
       IntegerProperty<TComboBox>("ItemHeight", &TComboBox::SetItemHeight),
       EnumProperty<TComboBox, TComboBoxStyle>(
           "Style",
           {{"csDropDown", TComboBoxStyle::csDropDown},
            {"csSimple", TComboBoxStyle::csSimple},
            {"csDropDownList", TComboBoxStyle::csDropDownList},
            {"csOwnerDrawFixed", TComboBoxStyle::csOwnerDrawFixed},
            {"csOwnerDrawVariable", TComboBoxStyle::csOwnerDrawVariable}},
           &TComboBox::SetStyle),
       IntegerProperty<TComboBox>("DropDownCount", &TComboBox::SetDropDownCount),
       IntegerProperty<TComboBox>("MaxLength", &TComboBox::SetMaxLength),
       NotifyEventProperty<TComboBox>("OnChange", &TComboBox::OnChange)},
      "TWinControl");

  registry.Register(
      "TStringGrid", Factory<TStringGrid>(),
      {IntegerProperty<TStringGrid>("ColCount", &TStringGrid::SetColCount),
       IntegerProperty<TStringGrid>("RowCount", &TStringGrid::SetRowCount),
       IntegerProperty<TStringGrid>("FixedCols", &TStringGrid::SetFixedCols),
       IntegerProperty<TStringGrid>("FixedRows", &TStringGrid::SetFixedRows),
       IntegerProperty<TStringGrid>("DefaultColWidth", &TStringGrid::SetDefaultColWidth),
       IntegerProperty<TStringGrid>("DefaultRowHeight", &TStringGrid::SetDefaultRowHeight),
       SetProperty<TStringGrid>("Options",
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
      "TWinControl");

  static const Names<TPanelBevel> bevels = {{"bvNone", TPanelBevel::bvNone},
                                            {"bvLowered", TPanelBevel::bvLowered},
                                            {"bvRaised", TPanelBevel::bvRaised},
                                            {"bvSpace", TPanelBevel::bvSpace}};
  registry.Register(
      "TPanel", Factory<TPanel>(),
      {StringProperty<TPanel>("Caption", &TPanel::SetCaption),
       EnumProperty<TPanel, TPanelBevel>("BevelOuter", bevels, &TPanel::SetBevelOuter),
       EnumProperty<TPanel, TPanelBevel>("BevelInner", bevels, &TPanel::SetBevelInner),
       IntegerProperty<TPanel>("BevelWidth", &TPanel::SetBevelWidth),
       IntegerProperty<TPanel>("BorderWidth", &TPanel::SetBorderWidth),
       EnumProperty<TPanel, TAlignment>("Alignment", AlignmentNames(), &TPanel::SetAlignment),
       Property<TPanel>(
           "Color", ToColour,
           [](TPanel& panel, TColor colour, TReadContext&) { panel.SetColor(colour); }),
       BooleanProperty<TPanel>("ParentColor", &TPanel::SetParentColor)},
      "TWinControl");

  registry.Register("TImage", Factory<TImage>(),
                    {BooleanProperty<TImage>("AutoSize", &TImage::SetAutoSize),
                     BooleanProperty<TImage>("Transparent", &TImage::SetTransparent),
                     BooleanProperty<TImage>("Stretch", &TImage::SetStretch),
                     Property<TImage>("Picture.Bitmap", ToBitmapSource,
                                      [](TImage& image, const BitmapSource& source, TReadContext&) {
                                        LoadPicture(image, source);
                                      }),
                     Property<TImage>("Picture.Data", ToBitmapSource,
                                      [](TImage& image, const BitmapSource& source, TReadContext&) {
                                        LoadPicture(image, source);
                                      })},
                    "TControl");

  registry.Register("TPopupMenu", Factory<TPopupMenu>(),
                    {NotifyEventProperty<TPopupMenu>("OnPopup", &TPopupMenu::OnPopup)},
                    "TComponent");
  registry.Register("TMenuItem", Factory<TMenuItem>(),
                    {StringProperty<TMenuItem>("Caption", &TMenuItem::SetCaption),
                     BooleanProperty<TMenuItem>("Enabled", &TMenuItem::SetEnabled),
                     BooleanProperty<TMenuItem>("Visible", &TMenuItem::SetVisible),
                     BooleanProperty<TMenuItem>("Checked", &TMenuItem::SetChecked),
                     NotifyEventProperty<TMenuItem>("OnClick", &TMenuItem::OnClick)},
                    "TComponent");
}

}  // namespace

}  // namespace classlib
