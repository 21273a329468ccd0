// The first byte picks the kind of record; the rest is the record text. Every store must
// take any text without crashing, and a record it keeps must be found again by its key.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "messenger/core/stores/stores.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static orvi::CCompManger comps;
    static orvi::COrgManger org;
    static orvi::CBuddyManager buddies;
    static orvi::CContactManager contacts;
    static orvi::CRoomManager rooms;
    static orvi::CNvUIntArray ids;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 9) {
        case 0: comps.AddRecord(text); break;
        case 1:
        case 2: {
            if (auto user = org.AddUserRecord(text, data[0] % 5, data[0] & 0x80))
                if (!org.FindUser(user->key)) std::abort();
            break;
        }
        case 3: org.AddDeptRecord(text); break;
        case 4: org.AddLinkRecord(text); break;
        case 5: buddies.AddRecord(text); break;
        case 6: contacts.AddRecord(text); break;
        case 7: {
            if (auto room = rooms.AddRoomRecord(text, data[0] & 0x80))
                if (!rooms.FindRoom(room->GetRoomId())) std::abort();
            break;
        }
        case 8: ids.AddFromText(text); break;
    }
    // Keep memory bounded across a long run.
    if (org.Users().GetSize() > 5000) {
        comps.RemoveAll();
        org.RemoveAll();
        buddies.RemoveAll();
        contacts.RemoveAll();
        rooms.RemoveAll();
        ids.RemoveAll();
    }
    return 0;
}
