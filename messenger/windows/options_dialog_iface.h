#pragma once
// The options dialog, run modally from the main window.

#include "platform/messages.h"

namespace orvi {

class IOptionsDialog {
public:
    virtual ~IOptionsDialog() = default;
    // IDOK when the user confirmed.
    virtual int RunOptions(const WindowHandle& owner) = 0;
};

}  // namespace orvi
