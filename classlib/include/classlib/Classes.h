// Components with owners, notify events and string lists.
//
// A component owns the components created with it as their owner: destroying the owner
// destroys them, last added first. Destroying an owned component removes it from its owner.
#pragma once

#include "classlib/Api.h"

#include <functional>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"

namespace classlib {

class CLASSLIB_API TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

class TComponent;
using TNotifyEvent = std::function<void(TObject* sender)>;

// Binds a member function as a notify event.
template <class T>
TNotifyEvent BindEvent(T* object, void (T::*method)(TObject*)) {
  return [object, method](TObject* sender) { (object->*method)(sender); };
}

class CLASSLIB_API TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Component(int index) const { return components_.at(index); }
  // The owned component with this name (compared without regard to case), or null.
  TComponent* FindComponent(const std::string& name) const;
  // The class name, as the class library reports it ("TForm", "TImage").
  virtual std::string ClassName() const { return "TComponent"; }

  // Destroys every owned component now, last added first (the destructor does the same).
  void DestroyComponents();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
};

// An ordered list of texts.
class CLASSLIB_API TStringList : public TObject {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(index); }
  int Add(const std::string& line);
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Writes every line followed by CR LF, creating or replacing the file, as raw 8-bit text.
  // Throws EFileError when the file cannot be created or written.
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<std::string> lines_;
};

class CLASSLIB_API EFileError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace classlib
