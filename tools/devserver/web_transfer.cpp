#include <httplib.h>

#include "tools/devserver/devserver.h"

namespace devserver {

void RegisterTransferRoutes(DevContext& /*ctx*/) {}

}  // namespace devserver
