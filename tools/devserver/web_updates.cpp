#include <httplib.h>

#include "tools/devserver/devserver.h"

namespace devserver {

void RegisterUpdateRoutes(DevContext& /*ctx*/) {}

}  // namespace devserver
