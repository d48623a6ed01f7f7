// Platforms without windows: the host always runs headless.
#include "qzhost/frontend/FrontEnd.h"

namespace qzhost {

std::unique_ptr<FrontEnd> MakeFrontEnd(const Options&, LineSource& input) {
  return MakeHeadlessFrontEnd(input);
}

}  // namespace qzhost
