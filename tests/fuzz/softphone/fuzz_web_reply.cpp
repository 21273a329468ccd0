// The web service's reply check, JSON text reader, record readers and the picture upload's
// reply reader on arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "softphone/contacts/profile_upload.h"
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
    const UploadOutcome upload = ReadUploadReply(bytes);
    if (upload.ok && !upload.message.empty()) __builtin_trap();  // a success says nothing
    return 0;
}
