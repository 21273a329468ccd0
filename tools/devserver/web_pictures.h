#pragma once
// Profile pictures and chat pictures of the development server.
//
//   GET /profile/<path>                 the file <data dir>/profile/<path>
//   GET /profile/slow/<ms>/<path>       the same after a wait of up to 5000 ms (late replies)
//
// Paths with "..", "." or empty components, backslashes or control characters are refused
// (404); only files inside the profile folder are ever served.

namespace devserver {

struct DevContext;

void RegisterPictureRoutes(DevContext& ctx);

}  // namespace devserver
