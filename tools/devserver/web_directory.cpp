#include <httplib.h>

#include "tools/devserver/devserver.h"

namespace devserver {

void RegisterDirectoryRoutes(DevContext& /*ctx*/) {}

}  // namespace devserver
