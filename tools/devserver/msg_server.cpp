#include "tools/devserver/devserver.h"

namespace devserver {

// Placeholder until the messaging side exists: no port is bound.
bool StartMessaging(DevContext& ctx) {
    ctx.msgPort = 0;
    return true;
}

void StopMessaging(DevContext& /*ctx*/) {}

}  // namespace devserver
