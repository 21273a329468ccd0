/*
 * Builds the web server's base address from the configured bind address and the bound port, so it
 * is usable only once webPort is set.
 */
#include "tools/devserver/devserver.h"

namespace devserver {

std::string DevContext::WebBase() const { return "http://" + config.bind + ":" + std::to_string(webPort); }

}  // namespace devserver
