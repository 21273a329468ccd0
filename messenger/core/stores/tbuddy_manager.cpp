/*
 * Tracks which referrers need each user's presence, as records in one locked array. References are
 * added and removed first; two passes then turn the net result into user lists: MarkSubscribed
 * yields the records it has not marked before, RemoveUnreferenced takes out those with no referrer
 * left. A marked user who is released and requested again before the second pass keeps the record
 * and its mark, so neither pass reports that user.
 */
#include "messenger/core/stores/tbuddy_manager.h"

#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/record_text.h"

namespace orvi {

namespace {

// The user sequences of a text separated by U+0008. Empty pieces name nobody and are
// skipped (a trailing separator never becomes user 0).
CNvUIntArray UsersFromText(std::string_view text) {
    CNvUIntArray users;
    for (const auto& piece : rectext::Split(text))
        if (!piece.empty()) users.Add(static_cast<unsigned int>(rectext::ToInt(piece)));
    return users;
}

}  // namespace

// lock_ is declared before records_, so it already exists when the array is given it.
CTBuddyManager::CTBuddyManager() : lock_(std::make_shared<RecordLock>()), records_(lock_, &RecordKey<CTBuddyObj>) {}

CTBuddyManager::~CTBuddyManager() = default;

void CTBuddyManager::AddRefs(const CBuddyManager& buddies, unsigned int referrer, const CNvUIntArray& users) {
    if (users.IsEmpty()) return;
    const CStringArray refField{std::to_string(static_cast<int>(referrer))};
    for (unsigned int u : users) {
        const int seq = static_cast<int>(u);
        if (buddies.IsBuddy(seq)) continue;  // the server reports active buddies by itself
        // Taken per user and only after the buddy lookup, so that lookup never runs inside this
        // guard.
        RecordGuard g(*lock_);
        auto rec = records_.FindByKey(seq);
        if (!rec) {
            rec = std::make_shared<CTBuddyObj>();
            rec->AttachLock(lock_);
            // Set before Add, so the record enters the array under its own user sequence.
            rec->key = seq;
            records_.Add(rec);
        }
        rec->SetData(refField);
    }
}

void CTBuddyManager::AddRefsFromText(const CBuddyManager& buddies, unsigned int referrer, std::string_view users) {
    AddRefs(buddies, referrer, UsersFromText(users));
}

void CTBuddyManager::RemoveRefs(unsigned int referrer, const CNvUIntArray& users) {
    RecordGuard g(*lock_);
    // There is no buddy test here: a reference taken before the user became a buddy must still go.
    for (unsigned int u : users) {
        auto rec = records_.FindByKey(static_cast<int>(u));
        if (rec) rec->referrers.RemoveValue(referrer);
    }
}

void CTBuddyManager::RemoveRefsFromText(unsigned int referrer, std::string_view users) {
    RemoveRefs(referrer, UsersFromText(users));
}

std::vector<int> CTBuddyManager::MarkSubscribed() {
    std::vector<int> seqs;
    records_.ForEach([&](const std::shared_ptr<CTBuddyObj>& r) {
        if (r->subscribed) return;
        r->subscribed = true;
        seqs.push_back(r->key);
    });
    return seqs;
}

std::vector<int> CTBuddyManager::RemoveUnreferenced() {
    RecordGuard g(*lock_);
    std::vector<int> seqs;
    for (const auto& r : records_.RemoveIf([](const CTBuddyObj& r) { return r.referrers.IsEmpty(); }))
        seqs.push_back(r->key);
    return seqs;
}

std::shared_ptr<CTBuddyObj> CTBuddyManager::FindRecord(int userSeq) const { return records_.FindByKey(userSeq); }

std::optional<CTBuddyObj> CTBuddyManager::GetRecordCopy(int userSeq) const {
    RecordGuard g(*lock_);
    auto rec = FindRecord(userSeq);
    if (!rec) return std::nullopt;
    // Copied while the guard is held, so no other thread that takes the lock changes the referrers
    // midway.
    return std::optional<CTBuddyObj>(*rec);
}

void CTBuddyManager::RemoveAll() { records_.RemoveAll(); }

}  // namespace orvi
