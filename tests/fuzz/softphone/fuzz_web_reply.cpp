// The web service's reply check, JSON text reader and record readers on arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "softphone/contacts/web_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvi::contacts;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ReplyCheck r = CheckReply(bytes);
    if (r.Ok()) {
        for (const ContactRecord& c : ReadContactList(r.root)) (void)c.name.size();
        for (const CallLogRecord& c : ReadCallLog(r.root)) (void)c.startDate.size();
        (void)JsonText(r.root, "ContactSeq");
        (void)JsonText(r.root, "ProfileSubDir");
    }
    (void)PictureFileName(std::string(bytes));
    return 0;
}
