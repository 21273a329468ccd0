#pragma once
// The call history page's rules without a window: which records are shown under which
// filter, the cells of a row, the kept call log and its row data through deletions, and
// the redial's reading of a row.

#include <string>
#include <vector>

#include "softphone/contacts/web_service.h"

namespace orvi::contacts {

// The filters: all "0", outgoing "Y", incoming "N", missed "1".
inline constexpr const char* kFilterAll = "0";
inline constexpr const char* kFilterOutgoing = "Y";
inline constexpr const char* kFilterIncoming = "N";
inline constexpr const char* kFilterMissed = "1";

// The marker images of column 2.
enum HistoryMarker { kMarkerOutgoing = 2, kMarkerIncoming = 3, kMarkerMissed = 4, kMarkerOther = 5 };

// Result codes "2", "4" and "5" are never listed.
bool HistoryRecordListed(const CallLogRecord& r);
// Listed and matching the filter ("N" needs SEND_YN exactly "N"; missed is result 1 or 3).
bool HistoryRecordMatches(const CallLogRecord& r, const std::string& filter);
int HistoryMarkerOf(const CallLogRecord& r);
// The other party: the called side of an outgoing call ("Y"), else the calling side.
bool HistoryOutgoing(const CallLogRecord& r);
const std::string& HistoryPortraitUrl(const CallLogRecord& r);
// "name\n   number", the number without "+", an empty name as emptyName.
std::string HistoryPartyText(const CallLogRecord& r, const std::string& emptyName);
// "2026-12-24 09:12:03" as "2026.12.24\n09:12:03".
std::string HistoryDateText(const std::string& startDate);

// The page's entry for one record of the kept call log.
struct HistoryEntry {
    int position = 0;
    int picture = 0;  // 0: the default picture
    std::string path;  // the downloaded portrait, "" without one
};

struct HistoryRow {
    std::string seq;      // column 0
    int picture = 0;      // column 1
    int marker = 0;       // column 2
    std::string party;    // column 3
    std::string date;     // column 4
    std::string path;     // column 6
    std::string position; // column 7
};

// The kept call log and its row data.
class CallHistoryBook {
public:
    // A successful load: the records, each with an entry at its position.
    void Load(std::vector<CallLogRecord> records);
    const std::vector<CallLogRecord>& Records() const { return log_; }
    std::vector<HistoryEntry>& Entries() { return entries_; }
    const std::vector<HistoryEntry>& Entries() const { return entries_; }

    // The rows shown under the filter, in record order.
    std::vector<HistoryRow> Rows(const std::string& filter, const std::string& emptyName) const;
    // Takes out the record with the row's sequence number and the entry with the row's
    // position (column 7), so that the entry at an index still belongs to the record at
    // that index. False when no record has the number (nothing changes).
    bool Remove(const std::string& seq, const std::string& positionText);

private:
    std::vector<CallLogRecord> log_;
    std::vector<HistoryEntry> entries_;
};

// The redial's reading of column 3: the name before the first line break, the number
// after it, blanks at both ends removed; a name equal to emptyName becomes "".
void SplitHistoryParty(const std::string& text, const std::string& emptyName, std::string& name,
                       std::string& number);

}  // namespace orvi::contacts

namespace orvi::contacts {

// An edit-mode delete: sends the request and checks its reply first; only on success
// the record and its entry leave the book. Otherwise message holds what the check says
// (the parse-failure text given, or the reply's "ErrorMessage") and nothing changes.
bool DeleteHistoryEntry(const WebService& service, CallHistoryBook& book, const std::string& seq,
                        const std::string& positionText, const std::string& parseFailureText, std::string& message);

}  // namespace orvi::contacts
