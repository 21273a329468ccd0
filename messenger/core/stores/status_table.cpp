/*
 * Keeps presence records in a vector that only grows, plus a map from each key to the index of its
 * oldest record, so an index once returned stays valid. The methods that touch this data lock the
 * table's mutex themselves; those that only build a record or a key forward without it, because
 * one thread can't take a std::mutex twice. The free functions fetch the installed table under a
 * second mutex, release that, and then call the method of the same name.
 */
#include "messenger/core/stores/status_table.h"


namespace orvi {

void CStInfoTable::AppendStInfo(const _ST_INFO& info) { AddStInfo(info); }

int CStInfoTable::FindStInfo(std::string_view key) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = first_.find(std::string(key));
    return it == first_.end() ? -1 : static_cast<int>(it->second);
}

int CStInfoTable::AddStInfo(const _ST_INFO& info) {
    std::lock_guard<std::mutex> g(mutex_);
    items_.push_back(info);
    const std::size_t index = items_.size() - 1;
    first_.emplace(info.key, index);  // keeps the older record of a repeated key
    // This is the new record's index, which lookups by key may not reach: adding key "7" twice to
    // an empty table returns 0, then 1, while FindStInfo("7") still gives 0.
    return static_cast<int>(index);
}

int CStInfoTable::ReplaceStInfo(const _ST_INFO& info) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = first_.find(info.key);
    if (it != first_.end()) {
        // Empty texts overwrite too, the name included, unlike in SetOrUpdateStInfo. The key is
        // equal, so the map entry stays right.
        items_[it->second] = info;
        return static_cast<int>(it->second);
    }
    items_.push_back(info);
    const std::size_t index = items_.size() - 1;
    first_.emplace(info.key, index);
    return static_cast<int>(index);
}

int CStInfoTable::SetOrUpdateStInfo(const _ST_INFO& info) {
    std::lock_guard<std::mutex> g(mutex_);
    std::size_t index;
    auto it = first_.find(info.key);
    if (it != first_.end()) {
        index = it->second;
    } else {
        items_.push_back(info);
        index = items_.size() - 1;
        first_.emplace(info.key, index);
    }
    // Taken only after the push_back above, which may move the records and would leave an earlier
    // reference dangling. Giving "A", "B", "" over stored "X", "X", "X" leaves "A", "B", "X"; for
    // a record just appended the three lines change nothing.
    _ST_INFO& rec = items_[index];
    if (!info.pcStatus.empty()) rec.pcStatus = info.pcStatus;
    if (!info.phoneStatus.empty()) rec.phoneStatus = info.phoneStatus;
    if (!info.mobileStatus.empty()) rec.mobileStatus = info.mobileStatus;
    return static_cast<int>(index);
}

int CStInfoTable::SetStInfo(std::string_view key, std::string_view pc, std::string_view phone,
                            std::string_view mobile) {
    // The name is passed empty, so a record first made here has no name, while an existing one
    // keeps its own.
    return SetOrUpdateStInfo(_ST_INFO{std::string(key), std::string(), std::string(pc), std::string(phone),
                                      std::string(mobile)});
}

int CStInfoTable::SetUserStatusInfo(int userSeq, std::string_view pc, std::string_view phone,
                                    std::string_view mobile) {
    return SetStInfo(std::to_string(userSeq), pc, phone, mobile);
}

bool CStInfoTable::GetStInfo(std::string_view key, _ST_INFO& out) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = first_.find(std::string(key));
    if (it == first_.end()) return false;
    out = items_[it->second];
    return true;
}

bool CStInfoTable::GetUserStatusInfo(int userSeq, _ST_INFO& out) const {
    return GetStInfo(std::to_string(userSeq), out);
}

int CStInfoTable::GetCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return static_cast<int>(items_.size());
}

std::vector<_ST_INFO> CStInfoTable::Snapshot() const {
    std::lock_guard<std::mutex> g(mutex_);
    return items_;
}

// ---- the process-wide table ----

namespace {
std::mutex g_tableMutex;
std::shared_ptr<CStInfoTable> g_table;
}  // namespace

void SetStInfoTable(std::shared_ptr<CStInfoTable> table) {
    std::lock_guard<std::mutex> g(g_tableMutex);
    g_table = std::move(table);
}

std::shared_ptr<CStInfoTable> GetStInfoTable() {
    // The returned pointer shares ownership, so a table replaced meanwhile lives until the caller
    // is done with it.
    std::lock_guard<std::mutex> g(g_tableMutex);
    return g_table;
}

void AppendStInfo(const _ST_INFO& info) {
    if (auto t = GetStInfoTable()) t->AppendStInfo(info);
}

int FindStInfo(std::string_view key) {
    auto t = GetStInfoTable();
    // -1 stands for a missing key as well as for no installed table.
    return t ? t->FindStInfo(key) : -1;
}

int AddStInfo(const _ST_INFO& info) {
    auto t = GetStInfoTable();
    return t ? t->AddStInfo(info) : -1;
}

int ReplaceStInfo(const _ST_INFO& info) {
    auto t = GetStInfoTable();
    return t ? t->ReplaceStInfo(info) : -1;
}

int SetOrUpdateStInfo(const _ST_INFO& info) {
    auto t = GetStInfoTable();
    return t ? t->SetOrUpdateStInfo(info) : -1;
}

int SetStInfo(std::string_view key, std::string_view pc, std::string_view phone, std::string_view mobile) {
    auto t = GetStInfoTable();
    return t ? t->SetStInfo(key, pc, phone, mobile) : -1;
}

int SetUserStatusInfo(int userSeq, std::string_view pc, std::string_view phone, std::string_view mobile) {
    auto t = GetStInfoTable();
    return t ? t->SetUserStatusInfo(userSeq, pc, phone, mobile) : -1;
}

bool GetStInfo(std::string_view key, _ST_INFO& out) {
    auto t = GetStInfoTable();
    return t && t->GetStInfo(key, out);
}

bool GetUserStatusInfo(int userSeq, _ST_INFO& out) {
    auto t = GetStInfoTable();
    return t && t->GetUserStatusInfo(userSeq, out);
}

}  // namespace orvi
