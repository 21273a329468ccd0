#pragma once
// The link record between the messenger and the softphone.
//
// VOICE_LINK_DATA is a fixed 1508-byte, little-endian record carried as copy data with
// dwData 1 between the two programs' main windows (platform/window_link.h):
//
//   offset  size  field     form
//        0     4  nMenu     int32: 1 on records from the messenger, 2 on records from the softphone
//        4    60  sVal0     30 UTF-16 units: kind letter
//       64    60  sVal1     30 units: sub-kind
//      124    60  sVal2     30 units: the call's number
//      184    60  sVal3     30 units: own extension
//      244  1024  sVal4     512 units: picture path or other long text
//     1268    60  name      30 units
//     1328    60  position  30 units
//     1388    60  dept      30 units
//     1448    60  phonenum  30 units
//
// Texts are UTF-16 (char16_t, never wchar_t) with their terminating zero inside the
// field; a text is cut to the field's width minus one when it is stored. A text is read
// up to its first zero or its full width, whichever comes first, so a record from a
// peer that filled a field without a terminator still reads.
//
// One implementation serves both programs: the sender finds the peer's window by class
// and title and sends the 1508 bytes synchronously; the receiver copies at most 1508
// bytes into a zeroed record of its own (AcceptVoiceLinkCopyData), returns at once, and
// handles the copy later from a message it posts to itself.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "platform/window_link.h"

namespace orvi {

constexpr std::size_t kVoiceLinkTextUnits = 30;
constexpr std::size_t kVoiceLinkLongUnits = 512;
constexpr std::size_t kVoiceLinkRecordSize = 1508;
// dwData of every link copy-data message.
constexpr std::uintptr_t kVoiceLinkCopyDataId = 1;
// nMenu values.
constexpr std::int32_t kVoiceLinkFromMessenger = 1;
constexpr std::int32_t kVoiceLinkFromSoftphone = 2;

// Window class and title of the two ends.
inline constexpr const char* kSoftphoneWindowClass = "ORVIVoice";
inline constexpr const char* kSoftphoneWindowTitle = "ORVIVoice";
inline constexpr const char* kMessengerWindowClass = "ORVIMessager";
inline constexpr const char* kMessengerWindowTitle = "Quen";

// Kind letters (sVal0).
inline constexpr const char* VOICE_LINK_START = "S";      // softphone started / identity answer
inline constexpr const char* VOICE_LINK_RING = "R";       // incoming call
inline constexpr const char* VOICE_LINK_DIAL = "M";       // place a call
inline constexpr const char* VOICE_LINK_ACCEPT = "A";     // call accepted / active
inline constexpr const char* VOICE_LINK_CONNECTED = "E";  // call connected
inline constexpr const char* VOICE_LINK_TRANSFER = "T";   // transfer / switch
inline constexpr const char* VOICE_LINK_HOLD = "H";       // hold state
inline constexpr const char* VOICE_LINK_MISSED = "X";     // ended unanswered
inline constexpr const char* VOICE_LINK_CANCEL = "C";     // rejected or ended
inline constexpr const char* VOICE_LINK_DIAL_PAGE = "D";  // a number for the dial page (server dial request)
inline constexpr const char* VOICE_LINK_NUMBER = "I";     // new caller picture
inline constexpr const char* VOICE_LINK_KEY = "P";        // a function key of the dial pad
inline constexpr const char* VOICE_LINK_CONTACTS = "V";   // the softphone's address book changed

// Sub-kind "2": a request from the messenger side ("M", "T").
inline constexpr const char* kVoiceLinkSubKindMessenger = "2";

struct VOICE_LINK_DATA {
    std::int32_t nMenu;
    char16_t sVal0[kVoiceLinkTextUnits];
    char16_t sVal1[kVoiceLinkTextUnits];
    char16_t sVal2[kVoiceLinkTextUnits];
    char16_t sVal3[kVoiceLinkTextUnits];
    char16_t sVal4[kVoiceLinkLongUnits];
    char16_t name[kVoiceLinkTextUnits];
    char16_t position[kVoiceLinkTextUnits];
    char16_t dept[kVoiceLinkTextUnits];
    char16_t phonenum[kVoiceLinkTextUnits];
};

static_assert(sizeof(char16_t) == 2, "UTF-16 units are two bytes");
static_assert(sizeof(VOICE_LINK_DATA) == kVoiceLinkRecordSize, "the link record is 1508 bytes");
static_assert(offsetof(VOICE_LINK_DATA, nMenu) == 0);
static_assert(offsetof(VOICE_LINK_DATA, sVal0) == 4);
static_assert(offsetof(VOICE_LINK_DATA, sVal1) == 64);
static_assert(offsetof(VOICE_LINK_DATA, sVal2) == 124);
static_assert(offsetof(VOICE_LINK_DATA, sVal3) == 184);
static_assert(offsetof(VOICE_LINK_DATA, sVal4) == 244);
static_assert(offsetof(VOICE_LINK_DATA, name) == 1268);
static_assert(offsetof(VOICE_LINK_DATA, position) == 1328);
static_assert(offsetof(VOICE_LINK_DATA, dept) == 1388);
static_assert(offsetof(VOICE_LINK_DATA, phonenum) == 1448);
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the record's bytes are its memory image; a big-endian host needs byte swapping here");
#endif

// Every byte zero.
void ClearVoiceRecord(VOICE_LINK_DATA& record);
// A zeroed record with the given nMenu and kind.
VOICE_LINK_DATA MakeVoiceRecord(std::int32_t nMenu, std::string_view kind);
// Copies nMenu and every text field up to its width, always terminated.
void CopyVoiceRecord(VOICE_LINK_DATA& dst, const VOICE_LINK_DATA& src);

// Stores a UTF-8 text into a field: converted to UTF-16, cut to width - 1 units (never
// splitting a surrogate pair), the rest of the field zeroed.
void SetVoiceField(char16_t* field, std::size_t width, std::string_view utf8);
template <std::size_t N>
void SetVoiceField(char16_t (&field)[N], std::string_view utf8) {
    SetVoiceField(field, N, utf8);
}
// Reads a field as UTF-8: up to its first zero or its full width.
std::string GetVoiceField(const char16_t* field, std::size_t width);
template <std::size_t N>
std::string GetVoiceField(const char16_t (&field)[N]) {
    return GetVoiceField(field, N);
}
// The field's UTF-16 units up to its first zero or its full width.
std::u16string GetVoiceField16(const char16_t* field, std::size_t width);

// The record's 1508 bytes, and back. FromBytes copies at most 1508 bytes into a zeroed
// record: a shorter buffer leaves the rest zero, a longer one is cut.
std::string VoiceRecordToBytes(const VOICE_LINK_DATA& record);
VOICE_LINK_DATA VoiceRecordFromBytes(const void* data, std::size_t size);

// What a receiver does with one copy-data message: only dwData 1 is a link record
// (false for any other, and `out` is untouched); the data is copied as FromBytes does.
// requireFullSize refuses (false) a record whose size is not exactly 1508 bytes.
bool AcceptVoiceLinkCopyData(std::uintptr_t dwData, const void* data, std::size_t size, VOICE_LINK_DATA& out,
                             bool requireFullSize = false);

// Sends the record to the window of (windowClass, title) as WM_COPYDATA with wParam 0,
// dwData 1 and the 1508 bytes, and waits until the receiver has taken it. False when
// the window is missing or the send failed.
bool SendVoiceLinkRecord(const std::string& windowClass, const std::string& title, const VOICE_LINK_DATA& record);

// The receiving end's queue of records: a WM_COPYDATA handler passes the block to
// Accept, which copies a link record (dwData 1, at most 1508 bytes into a zeroed
// record) and posts `message` to the owner window; the handler of that message takes
// the record with Take, one record per message. The owner window holds the inbox, so
// records still queued when it goes are freed with it. At most kMaxQueued records wait;
// further ones are dropped.
class VoiceLinkInbox {
public:
    static constexpr std::size_t kMaxQueued = 256;
    VoiceLinkInbox(WindowHandle owner, unsigned message, bool requireFullSize = false)
        : owner_(std::move(owner)), message_(message), requireFullSize_(requireFullSize) {}
    void SetOwner(WindowHandle owner, unsigned message);
    // True when the block was a link record and is now queued; *copy then holds it.
    bool Accept(const COPYDATASTRUCT* block, VOICE_LINK_DATA* copy = nullptr);
    // The oldest queued record; false when none waits.
    bool Take(VOICE_LINK_DATA& out);
    std::size_t Pending() const;

private:
    WindowHandle owner_;
    unsigned message_;
    bool requireFullSize_;
    mutable std::mutex mutex_;
    std::deque<VOICE_LINK_DATA> queue_;
};

// One log line of a record: "nMenu:%d, sVal0:%s, sVal1:%s, ... phonenum:%s". The sign-in
// token (sVal2 of an "S" record) is written masked.
std::string DescribeVoiceRecord(const VOICE_LINK_DATA& record);
// The masked form of a secret in logs.
std::string MaskSecret(std::string_view secret);

}  // namespace orvi
