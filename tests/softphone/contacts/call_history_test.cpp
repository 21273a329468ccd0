// The call history page's rules: which rows show under which filter, their cells, the
// kept call log through deletions, and the redial's reading of a row.

#include <gtest/gtest.h>

#include "softphone/contacts/call_history.h"

namespace orvi::contacts {
namespace {

// The same text goes to Rows, which writes it where a record has no name, and to
// SplitHistoryParty, which turns it back into an empty name. With two different texts a redial
// would take the placeholder for a name.
const std::string kEmpty = "(이름 없음)";

// Texts are built from seq so that a cell or address shows which record and which party it came
// from. A single digit is needed for a real date: "1" gives 2026-12-21.
CallLogRecord Rec(const std::string& seq, const std::string& result, const std::string& sendYn) {
    CallLogRecord r;
    r.callLogSeq = seq;
    r.callResult = result;
    r.sendYn = sendYn;
    r.calledName = "받은이" + seq;
    r.calledDn = "200" + seq;
    r.calledImage = "http://h/p/called" + seq + ".bmp";
    r.callingName = "건이" + seq;
    r.callingDn = "+82100" + seq;
    r.callingImage = "http://h/p/calling" + seq + ".bmp";
    r.startDate = "2026-12-2" + seq + " 09:12:03";
    return r;
}

std::string Seqs(const std::vector<HistoryRow>& rows) {
    std::string out;
    for (const HistoryRow& r : rows) out += r.seq + " ";
    return out;
}

// The marker and the filter are decided separately. Record 4 (result 3, sent) has the missed
// marker but is listed under outgoing as well as missed, and record 8, with no direction, shows
// under the full list alone.
TEST(CallHistoryRowsTest, FiltersAndMarkers) {
    CallHistoryBook book;
    // Results 2, 4 and 5 appear under none of the four filters, so nine records give six rows.
    book.Load({Rec("1", "0", "Y"), Rec("2", "0", "N"), Rec("3", "1", "N"), Rec("4", "3", "Y"), Rec("5", "2", "Y"),
               Rec("6", "4", "N"), Rec("7", "5", "N"), Rec("8", "0", ""), Rec("9", "7", "Y")});
    struct Case {
        const char* filter;
        const char* seqs;
    } cases[] = {
        {kFilterAll, "1 2 3 4 8 9 "},
        {kFilterOutgoing, "1 4 9 "},
        {kFilterIncoming, "2 3 "},
        {kFilterMissed, "3 4 "},
    };
    for (const Case& c : cases) EXPECT_EQ(Seqs(book.Rows(c.filter, kEmpty)), c.seqs) << c.filter;

    const auto rows = book.Rows(kFilterAll, kEmpty);
    const int markers[] = {kMarkerOutgoing, kMarkerIncoming, kMarkerMissed, kMarkerMissed, kMarkerIncoming,
                           kMarkerOther};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].marker, markers[i]) << rows[i].seq;
    EXPECT_EQ(HistoryMarkerOf(Rec("x", "6", "Y")), kMarkerOutgoing);
    EXPECT_EQ(HistoryMarkerOf(Rec("x", "8", "N")), kMarkerOther);
}

TEST(CallHistoryRowsTest, CellsOfARow) {
    CallLogRecord out = Rec("1", "0", "Y");
    out.calledName = "";
    out.calledDn = "+821012345678";
    CallLogRecord in = Rec("2", "0", "");  // no direction: the calling party, incoming marker
    CallHistoryBook book;
    book.Load({out, in});
    book.Entries()[1].picture = 7;
    // Entries are matched to records by index, so a picture and path put on entry 1 must come out
    // on the second row, while the first keeps picture 0.
    book.Entries()[1].path = "/tmp_history/calling2.bmp";
    const auto rows = book.Rows(kFilterAll, kEmpty);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].party, kEmpty + "\n   821012345678");
    EXPECT_EQ(rows[0].date, "2026.12.21\n09:12:03");
    EXPECT_EQ(rows[0].picture, 0);
    EXPECT_EQ(rows[0].position, "0");
    EXPECT_EQ(rows[1].party, "건이2\n   821002");
    EXPECT_EQ(rows[1].marker, kMarkerIncoming);
    EXPECT_EQ(rows[1].picture, 7);
    EXPECT_EQ(rows[1].path, "/tmp_history/calling2.bmp");
    EXPECT_EQ(rows[1].position, "1");
    EXPECT_EQ(HistoryPortraitUrl(out), out.calledImage);
    EXPECT_EQ(HistoryPortraitUrl(in), in.callingImage);
}

TEST(CallHistoryBookTest, DeletionsKeepRecordsAndEntriesTogether) {
    // Each order of deletions: after every step the entry at an index belongs to the
    // record at that index (its picture names the record).
    const std::vector<std::vector<std::string>> orders = {{"1", "2", "3", "4"}, {"4", "3", "2", "1"},
                                                          {"2", "4", "1", "3"}, {"3", "1", "4", "2"}};
    for (const auto& order : orders) {
        CallHistoryBook book;
        book.Load({Rec("1", "0", "Y"), Rec("2", "0", "N"), Rec("3", "1", "N"), Rec("4", "0", "Y")});
        // Pictures become 11 to 14 for records 1 to 4, so 10 plus a record's own number tells
        // later whether its entry moved with it.
        for (std::size_t i = 0; i < 4; ++i) book.Entries()[i].picture = 10 + static_cast<int>(i) + 1;
        for (const std::string& seq : order) {
            // The position is read again before each removal because earlier ones shift it: with
            // order 2, 4, 1, 3 the record 4 has moved from index 3 to 2 by its turn.
            std::string position;
            for (const HistoryRow& r : book.Rows(kFilterAll, kEmpty))
                if (r.seq == seq) position = r.position;
            ASSERT_TRUE(book.Remove(seq, position)) << seq;
            ASSERT_EQ(book.Records().size(), book.Entries().size());
            for (std::size_t i = 0; i < book.Records().size(); ++i)
                EXPECT_EQ(book.Entries()[i].picture, 10 + std::stoi(book.Records()[i].callLogSeq));
            // The position alone must not decide. After record 1 leaves index 0, record 2 sits
            // there, and a second request for 1 at 0 has to be refused.
            EXPECT_FALSE(book.Remove(seq, position));
        }
        EXPECT_TRUE(book.Records().empty());
        EXPECT_TRUE(book.Rows(kFilterAll, kEmpty).empty());
    }
}

// The first line is the name and the second the number, both trimmed at the ends; blanks inside
// the number stay. Text without a line break is all name and leaves the number empty.
TEST(CallHistoryBookTest, RedialReadsNameAndNumber) {
    struct Case {
        std::string text, name, number;
    } cases[] = {
        {"이서연\n   01012345678", "이서연", "01012345678"},
        {kEmpty + "\n   821012345678", "", "821012345678"},
        {"이름만", "이름만", ""},
        {"  a  \n  1 2  ", "a", "1 2"},
    };
    for (const Case& c : cases) {
        std::string name, number;
        SplitHistoryParty(c.text, kEmpty, name, number);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

}  // namespace
}  // namespace orvi::contacts
