// VirtIntf: the root of every object that crosses the boundary between the IDE and an add-in.
//
// Ownership, once for the whole interface:
//   * Every host object an add-in obtains comes wrapped in a Ref<T>. Ending the Ref (its
//     destructor, Free() or assignment) releases exactly one reference: this is the only way a
//     reference ends. A Ref is move-only and never releases twice.
//   * What releasing does depends on where the reference came from, and each call that hands
//     one out says which: see ToolIntf.h, where the menu-item rules are spelled out.
//   * The objects themselves are deleted by their own Release() when the count reaches zero,
//     inside the module that created them, so no add-in ever deletes a host object directly.
//
// Binary compatibility: the host and its add-ins call each other through the virtual slots
// declared here and in ToolIntf.h / ExptIntf.h. Slot order is part of the interface: new
// operations are added at the end of a class only, never in between. The compiler, library
// and version contract that goes with it is in Sdk.h.
#pragma once

#include <utility>

#include "ide/Sdk.h"

namespace ide {

// A reference-counted interface object. A new object holds one reference, owned by whoever
// created it.
//
// The first three slots (AddRef, Release, GetVersion) are the same in every interface version
// there ever was or will be: they are what lets the IDE ask an object built against other
// headers for its version, and release it, safely.
class IDE_API TInterface {
 public:
  TInterface() = default;
  TInterface(const TInterface&) = delete;
  TInterface& operator=(const TInterface&) = delete;

  // Adds a reference; returns the new count.
  virtual int AddRef() { return ++FRefCount; }
  // Drops a reference; the object deletes itself when the count reaches zero. Returns the new
  // count (0 when the object is gone).
  virtual int Release() {
    const int count = --FRefCount;
    if (count == 0) delete this;
    return count;
  }
  // The interface version of the headers this object's module was compiled against
  // (kInterfaceVersion, Sdk.h). Do not override it.
  virtual int GetVersion() { return kInterfaceVersion; }

 protected:
  virtual ~TInterface() = default;

 private:
  int FRefCount = 1;
};

// An owned reference to a TInterface object: it releases its one reference when it ends.
// Empty ("nil") when the host gave nothing.
template <class T>
class IDE_API Ref {
 public:
  Ref() = default;
  // Adopts one reference that the caller already holds.
  explicit Ref(T* object) noexcept : p_(object) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      Free();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~Ref() { Free(); }

  // Releases the reference now; the Ref is empty afterwards. Does nothing on an empty Ref.
  void Free() noexcept {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  // Gives up ownership without releasing: the caller now holds the reference.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }

  [[nodiscard]] T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace ide
