// A module whose only content is its embedded resources and a way to find its handle.
#include "classlib/Resources.h"

extern "C" __attribute__((visibility("default"))) classlib::HINSTANCE qz_embed_module_handle() {
  static const int anchor = 0;
  return classlib::HInstanceOf(&anchor);
}
