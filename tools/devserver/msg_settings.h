#pragma once
// The user's own settings on the development server: the password change (CMD_SERVICE 6,
// answered with 7, or refused when the current password is wrong) and the chat pictures
// the preview fetches.
//
// Web side (main port):
//   GET /chatimage/<name>             a generated picture: "square.bmp" (100 x 100),
//                                     "sample.bmp" (160 x 120), "large.bmp" (1600 x 1200),
//                                     "sample.bs1" (sample.bmp in the view-only form)
//   GET /chatimage/slow/<ms>/<name>   the same after a wait of at most 5 s
//   POST /_test/settings/password-reply?field2=0|1
//                                     whether the next password replies carry the new
//                                     password as field 2 (they do by default)

#include "tools/devserver/devserver.h"

namespace devserver {

void InstallSettingsMessaging(DevContext& ctx);

// A 24-bit BMP of w by h pixels with a gradient (for the preview).
std::string MakeDemoBitmap(int w, int h);

}  // namespace devserver
