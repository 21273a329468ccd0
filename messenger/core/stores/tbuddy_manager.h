#pragma once
// Referrer lists of non-buddies: for each user whose presence a chat window shows but who
// is not an active buddy, the referrers (chat windows, by a number each window chooses)
// that need that user's presence. The lists decide which users the messenger subscribes
// to (CMD_PRESENCE 31) and unsubscribes from (CMD_PRESENCE 34).
//
// Used by the chat windows on the UI thread; the store's lock still guards every call.

#include <memory>
#include <string_view>
#include <vector>

#include "messenger/core/stores/data_obj.h"
#include "messenger/core/stores/ptr_array.h"

namespace orvi {

class CBuddyManager;

class CTBuddyManager {
public:
    CTBuddyManager();
    virtual ~CTBuddyManager();
    CTBuddyManager(const CTBuddyManager&) = delete;
    CTBuddyManager& operator=(const CTBuddyManager&) = delete;

    // For each listed user in order: skipped when buddies holds the user as an active
    // buddy; otherwise the user's record is found or appended and the referrer is added
    // to it unless present. An empty list does nothing.
    void AddRefs(const CBuddyManager& buddies, unsigned int referrer, const CNvUIntArray& users);
    // The same with the users as a text of sequences separated by U+0008.
    void AddRefsFromText(const CBuddyManager& buddies, unsigned int referrer, std::string_view users);
    // For each listed user that has a record: removes the first occurrence of the
    // referrer. Records stay, even with an empty list.
    void RemoveRefs(unsigned int referrer, const CNvUIntArray& users);
    void RemoveRefsFromText(unsigned int referrer, std::string_view users);

    // The subscription pass: marks every record not yet subscribed as subscribed and
    // returns their user sequences (to go out in one CMD_PRESENCE 31).
    std::vector<int> MarkSubscribed();
    // The unsubscribe pass: takes out every record left with no referrer and returns
    // their user sequences (to go out in one CMD_PRESENCE 34).
    std::vector<int> RemoveUnreferenced();

    std::shared_ptr<CTBuddyObj> FindRecord(int userSeq) const;
    std::optional<CTBuddyObj> GetRecordCopy(int userSeq) const;
    bool HasUser(int userSeq) const { return FindRecord(userSeq) != nullptr; }

    void RemoveAll();
    const CPtrArrayEx<CTBuddyObj>& Records() const { return records_; }
    CPtrArrayEx<CTBuddyObj>& Records() { return records_; }
    RecordGuard Guard() const { return records_.Guard(); }

private:
    std::shared_ptr<RecordLock> lock_;
    CPtrArrayEx<CTBuddyObj> records_;
};

}  // namespace orvi
