#pragma once
// The user picker, run modally; its search replies reach it through its own window
// (the live-window registry), not through this interface.

#include <string>

#include "platform/messages.h"

namespace orvi {

class IUserPicker {
public:
    virtual ~IUserPicker() = default;
    // kindWord: the picker's heading word ("대화상대"). *seqs holds the users already
    // taking part (joined by ","; empty for none) and, after IDOK, the chosen user
    // sequences joined by ",".
    virtual int RunUserPicker(const WindowHandle& owner, const std::string& kindWord, std::string* seqs) = 0;
};

}  // namespace orvi
