// The kinds of store the shared suite runs against.
#include "ServiceTestSupport.h"

namespace zk::server::testing {

std::vector<StoreKind> storeKinds() { return {sqliteKind()}; }

}  // namespace zk::server::testing
