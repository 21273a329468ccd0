#pragma once
// The new-message pop-up as the main window raises it.

#include <cstdint>
#include <string>

namespace orvi {

class IMessagePopup {
public:
    virtual ~IMessagePopup() = default;
    // text: the message as shown; kind 1 a chat message.
    virtual void ShowMessagePopup(const std::string& text, int userSeq, int kind, std::int64_t roomId) = 0;
};

}  // namespace orvi
