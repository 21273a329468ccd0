#pragma once
// The picture step of the entry dialogs' save with its windows: the file picker the
// picture button opens and the upload through the shared upload dialog, each behind a
// hook that tests replace. The step's rules are softphone/contacts/profile_upload.h's.

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "platform/messages.h"
#include "softphone/contacts/profile_upload.h"

namespace orvi::softphone {

// The picker: the chosen file's path, "" when the user cancelled. The default is the
// toolkit's open-file dialog (existing files only, the first filter chosen).
using PicturePickerFn = std::function<std::string(wxWindow* owner, const wxString& wildcard, const wxString& title)>;
PicturePickerFn& PicturePicker();

// The transfer: the default runs the shared upload dialog (no parent) modally; it ends
// finished only when the server answered the upload with status 200.
contacts::UploadRunner& ProfileUploadRunner();

// Uploads the picture to the web service's picture page with the application's identity:
// true with the server's sub-folder name in profileImage; false after the step's message
// (a box owned by owner, OK, the application's name as caption), or silently without
// the identity.
bool UploadPicture(MessageTarget& owner, const std::string& path, std::string& profileImage);

}  // namespace orvi::softphone
