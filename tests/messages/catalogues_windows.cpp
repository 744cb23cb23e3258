// Windows reads Access files through Microsoft's Access driver, which the test machine (Wine)
// does not have: where a Jet file goes on Windows is tested with the provider mapping
// (tests/startup/providerDriversTest_windows.cpp).
#include "catalogues.h"

namespace brevix {

std::vector<Catalogue> AccessCatalogues() { return {}; }

}  // namespace brevix
