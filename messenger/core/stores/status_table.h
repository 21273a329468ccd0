#pragma once
// The presence status table: for every buddy and followed user, the presence letters of
// the PC client, the phone and the mobile device ("X" is offline), keyed by the user
// sequence as decimal text. Records are never removed. The buddy list seeds the table
// with ReplaceStInfo, so a user keeps one record over every sign-in; AppendStInfo adds one
// without looking (a key that occurs twice: reads and updates use the older record).
//
// One lock guards the whole table; every call is safe from any thread and readers get
// copies. The application creates the table at start and installs it with
// SetStInfoTable; the free functions work on the installed table (and do nothing, or
// report "not found", while none is installed).

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvi {

struct _ST_INFO {
    std::string key;           // user sequence, "%d"
    std::string name;          // the user's name when the record was made; may be empty
    std::string pcStatus;      // presence letter of the PC client
    std::string phoneStatus;   // of the phone
    std::string mobileStatus;  // of the mobile device
};

class CStInfoTable {
public:
    // Appends a copy without looking for the key.
    void AppendStInfo(const _ST_INFO& info);
    // Index of the first record with the key, or -1.
    int FindStInfo(std::string_view key) const;
    // Appends a copy; its index.
    int AddStInfo(const _ST_INFO& info);
    // Replaces all five texts of the record with the key, or appends the record when
    // there is none: a user keeps one record however often it is seeded. Its index.
    int ReplaceStInfo(const _ST_INFO& info);
    // Finds the record with the key (appending the given one when none), then replaces
    // each of its three status letters by the given one when that is not empty. Key and
    // name stay. The record's index.
    int SetOrUpdateStInfo(const _ST_INFO& info);
    int SetStInfo(std::string_view key, std::string_view pc, std::string_view phone, std::string_view mobile);
    int SetUserStatusInfo(int userSeq, std::string_view pc, std::string_view phone, std::string_view mobile);
    // Copies the first record with the key into out; false (out untouched) when none.
    bool GetStInfo(std::string_view key, _ST_INFO& out) const;
    bool GetUserStatusInfo(int userSeq, _ST_INFO& out) const;

    int GetCount() const;
    std::vector<_ST_INFO> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<_ST_INFO> items_;
    std::unordered_map<std::string, std::size_t> first_;  // key -> index of its first record
};

// The process-wide table.
void SetStInfoTable(std::shared_ptr<CStInfoTable> table);
std::shared_ptr<CStInfoTable> GetStInfoTable();

void AppendStInfo(const _ST_INFO& info);
int FindStInfo(std::string_view key);
int AddStInfo(const _ST_INFO& info);
int ReplaceStInfo(const _ST_INFO& info);
int SetOrUpdateStInfo(const _ST_INFO& info);
int SetStInfo(std::string_view key, std::string_view pc, std::string_view phone, std::string_view mobile);
int SetUserStatusInfo(int userSeq, std::string_view pc, std::string_view phone, std::string_view mobile);
bool GetStInfo(std::string_view key, _ST_INFO& out);
bool GetUserStatusInfo(int userSeq, _ST_INFO& out);

}  // namespace orvi
