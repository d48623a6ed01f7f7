// The class library's own classes in the class registry: their factories, the properties a
// form text may set and the fields that show their state.
#pragma once

namespace classlib {

// The name of the root class, which every component is an instance of.
inline constexpr const char* kRootClassName = "TComponent";

// Registers every class of the class library (RegisterComponentClass); called once, when the
// registry is first used.
void RegisterStandardClasses();

}  // namespace classlib
