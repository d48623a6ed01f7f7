// NativeKind: what the file of one kind of native control includes. The file defines the kind
// as NativeOf<Shown> for its class of the class library and instantiates MakeNative for it,
//
//   template <>
//   class NativeOf<classlib::TEdit> final : public NativeControl { ... };
//   template std::unique_ptr<NativeControl> MakeNative<classlib::TEdit>(classlib::TControl&,
//                                                                         FormSite&);
//
// and one line of the table in NativeControls.cpp chooses it by the class's name. Only the
// kinds' files include this header: everywhere else MakeNative<Shown> is the instantiation
// that the kind's file makes.
#pragma once

#include <memory>

#include "NativeControl.h"

namespace qzhost::win32 {

template <class Shown>
std::unique_ptr<NativeControl> MakeNative(classlib::TControl& control, FormSite& site) {
  return std::make_unique<NativeOf<Shown>>(static_cast<Shown&>(control), site);
}

}  // namespace qzhost::win32
