// Platforms without a front end: the host always runs headless.
#include "qzhost/FrontEnd.h"

namespace qzhost {

std::unique_ptr<FrontEnd> MakeFrontEnd(const Options&, LineSource&) { return nullptr; }

}  // namespace qzhost
