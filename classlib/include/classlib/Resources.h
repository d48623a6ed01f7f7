// Resources embedded in a module (the host or an add-in), found by module handle, type and
// name, as a Windows program finds its resources.
//
// A module registers its resources when it is loaded (a static registrar in the module) and
// withdraws them when it is unloaded. HInstanceOf(address) gives the handle of the module that
// holds an address; in a module, HInstanceOf(&anything_of_its_own) is its own handle.
#pragma once

#include "classlib/Api.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace classlib {

using HINSTANCE = std::uintptr_t;

// Resource types, named as the Windows resource types are.
inline constexpr std::string_view kRtBitmap = "BITMAP";
inline constexpr std::string_view kRtRcData = "RCDATA";

CLASSLIB_API HINSTANCE HInstanceOf(const void* address);

// Adds a resource of a module. The bytes must outlive the registration (static data).
// Names and types compare without regard to ASCII case.
CLASSLIB_API void RegisterResource(HINSTANCE module, std::string_view type, std::string_view name,
                                   std::span<const std::uint8_t> data);
// Withdraws every resource of a module.
CLASSLIB_API void UnregisterResources(HINSTANCE module);
// The bytes of a resource, or empty.
CLASSLIB_API std::optional<std::span<const std::uint8_t>> FindResourceData(HINSTANCE module,
                                                                           std::string_view type,
                                                                           std::string_view name);

// Registers a module's resources for as long as this object lives; a module keeps one as a
// static object, so that loading registers them and unloading withdraws them.
class CLASSLIB_API ResourceRegistrar {
 public:
  struct Entry {
    std::string_view type;
    std::string_view name;
    std::span<const std::uint8_t> data;
  };
  ResourceRegistrar(HINSTANCE module, std::span<const Entry> entries);
  ResourceRegistrar(const ResourceRegistrar&) = delete;
  ResourceRegistrar& operator=(const ResourceRegistrar&) = delete;
  ~ResourceRegistrar();

 private:
  HINSTANCE module_;
};

}  // namespace classlib
