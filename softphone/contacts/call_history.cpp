/*
 * Turns the kept call log into display rows and keeps the log and its row data in step through
 * deletions. Load fills both lists, and Rows filters the records and joins each to the entry at
 * the same index. A row carries its record's sequence number and its entry's position, the two
 * keys Remove takes to find them again. DeleteHistoryEntry asks the service first and touches the
 * book only after a good reply.
 */
#include "softphone/contacts/call_history.h"

#include "softphone/contacts/contact_rules.h"

#include <cstdlib>

namespace orvi::contacts {

namespace {

std::string Without(const std::string& text, char gone) {
    std::string out;
    for (char c : text)
        if (c != gone) out += c;
    return out;
}

}  // namespace

bool HistoryRecordListed(const CallLogRecord& r) {
    return r.callResult != "2" && r.callResult != "4" && r.callResult != "5";
}

bool HistoryRecordMatches(const CallLogRecord& r, const std::string& filter) {
    if (!HistoryRecordListed(r)) return false;
    if (filter == kFilterOutgoing) return r.sendYn == "Y";
    if (filter == kFilterIncoming) return r.sendYn == "N";
    if (filter == kFilterMissed) return r.callResult == "1" || r.callResult == "3";
    // The "all" filter ends here, as does an unknown filter value. A record whose sendYn is
    // neither "Y" nor "N" is listed here but under neither direction filter.
    return true;
}

// Direction matters only for results "0" and "6". An outgoing call with result "1" gets the missed
// marker, though the outgoing filter lists it too.
int HistoryMarkerOf(const CallLogRecord& r) {
    if (r.callResult == "0" || r.callResult == "6") return HistoryOutgoing(r) ? kMarkerOutgoing : kMarkerIncoming;
    if (r.callResult == "1" || r.callResult == "3") return kMarkerMissed;
    return kMarkerOther;
}

// Anything but an exact "Y" counts as incoming, an empty value included.
bool HistoryOutgoing(const CallLogRecord& r) { return r.sendYn == "Y"; }

// The reference points into the record, so it must not be used after the record is removed or the
// log reloaded.
const std::string& HistoryPortraitUrl(const CallLogRecord& r) {
    return HistoryOutgoing(r) ? r.calledImage : r.callingImage;
}

std::string HistoryPartyText(const CallLogRecord& r, const std::string& emptyName) {
    const std::string& name = HistoryOutgoing(r) ? r.calledName : r.callingName;
    const std::string& number = HistoryOutgoing(r) ? r.calledDn : r.callingDn;
    return (name.empty() ? emptyName : name) + "\n   " + Without(number, '+');
}

std::string HistoryDateText(const std::string& startDate) {
    std::string out = startDate;
    for (char& c : out) {
        if (c == '-') c = '.';
        else if (c == ' ') c = '\n';
    }
    return out;
}

void CallHistoryBook::Load(std::vector<CallLogRecord> records) {
    log_ = std::move(records);
    // Fresh entries drop the pictures and paths of the earlier load.
    entries_.assign(log_.size(), HistoryEntry{});
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].position = static_cast<int>(i);
}

std::vector<HistoryRow> CallHistoryBook::Rows(const std::string& filter, const std::string& emptyName) const {
    std::vector<HistoryRow> rows;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        const CallLogRecord& r = log_[i];
        if (!HistoryRecordMatches(r, filter)) continue;
        HistoryRow row;
        row.seq = r.callLogSeq;
        // A record without an entry still gets a row, with the default picture and its index as
        // position.
        if (i < entries_.size()) {
            row.picture = entries_[i].picture;
            row.path = entries_[i].path;
            row.position = std::to_string(entries_[i].position);
        } else {
            row.position = std::to_string(i);
        }
        row.marker = HistoryMarkerOf(r);
        row.party = HistoryPartyText(r, emptyName);
        row.date = HistoryDateText(r.startDate);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool CallHistoryBook::Remove(const std::string& seq, const std::string& positionText) {
    std::size_t found = log_.size();
    for (std::size_t i = 0; i < log_.size(); ++i)
        if (log_[i].callLogSeq == seq) {
            found = i;
            break;
        }
    if (found == log_.size()) return false;
    // Positions are given at load and not renumbered here, so they name an entry rather than its
    // index. After the middle one of three goes, the entries hold 0 and 2, and the one at index 1
    // is found by position 2.
    const int position = std::atoi(positionText.c_str());
    std::size_t entry = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].position == position) {
            entry = i;
            break;
        }
    log_.erase(log_.begin() + static_cast<std::ptrdiff_t>(found));
    // The row's own entry goes; should the position name none, the record's index does,
    // so the two lists stay the same length.
    if (entry == entries_.size()) entry = found;
    if (entry < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry));
    return true;
}

void SplitHistoryParty(const std::string& text, const std::string& emptyName, std::string& name,
                       std::string& number) {
    // Without a line break the whole text becomes the name and the number stays empty.
    const auto br = text.find('\n');
    name = TrimBlanks(text.substr(0, br));
    number = br == std::string::npos ? std::string() : TrimBlanks(text.substr(br + 1));
    if (name == emptyName) name.clear();
}

}  // namespace orvi::contacts

namespace orvi::contacts {

bool DeleteHistoryEntry(const WebService& service, CallHistoryBook& book, const std::string& seq,
                        const std::string& positionText, const std::string& parseFailureText, std::string& message) {
    message.clear();
    const ReplyCheck check = CheckReply(service.RequestDeleteCallHistory(seq));
    if (!check.Ok()) {
        message = check.status == ReplyCheck::kParseFailed ? parseFailureText : check.message;
        return false;
    }
    // This can still be false when the book has no such record; message is then empty, although
    // the service accepted the request.
    return book.Remove(seq, positionText);
}

}  // namespace orvi::contacts
