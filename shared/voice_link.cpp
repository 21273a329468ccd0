/*
 * Builds, copies, checks and passes on fixed-size voice records whose text fields are
 * zero-terminated UTF-16 arrays. SetVoiceField and GetVoiceField convert between those and UTF-8,
 * and a record travels as its raw bytes in a copy-data block. On arrival VoiceLinkInbox::Accept
 * checks the block, queues the record under the mutex and posts the message chosen with SetOwner;
 * Take then hands the records out, oldest first.
 */
#include "shared/voice_link.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace orvi {

// Clears the whole object, any padding included, because the record is later sent as raw bytes.
void ClearVoiceRecord(VOICE_LINK_DATA& record) { std::memset(&record, 0, sizeof record); }

VOICE_LINK_DATA MakeVoiceRecord(std::int32_t nMenu, std::string_view kind) {
    VOICE_LINK_DATA r;
    ClearVoiceRecord(r);
    r.nMenu = nMenu;
    SetVoiceField(r.sVal0, kind);
    return r;
}

namespace {

void CopyField(char16_t* dst, const char16_t* src, std::size_t width) {
    // Stops at width - 1 to keep a unit for the terminator, so a source without one is not read
    // past its field: with a width of 4, "abcd" is copied as "abc".
    std::size_t n = 0;
    while (n + 1 < width && src[n] != 0) ++n;
    // A surrogate pair cut at the end would leave half a character.
    if (n > 0 && n + 1 == width && src[n] != 0 && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF) --n;
    std::memcpy(dst, src, n * sizeof(char16_t));
    // Clears the rest of the field, so no remains of a longer earlier text are sent along.
    std::fill(dst + n, dst + width, u'\0');
}

}  // namespace

void CopyVoiceRecord(VOICE_LINK_DATA& dst, const VOICE_LINK_DATA& src) {
    // memcpy must not be given overlapping ranges, which a copy onto itself would do.
    if (&dst == &src) return;
    dst.nMenu = src.nMenu;
    CopyField(dst.sVal0, src.sVal0, kVoiceLinkTextUnits);
    CopyField(dst.sVal1, src.sVal1, kVoiceLinkTextUnits);
    CopyField(dst.sVal2, src.sVal2, kVoiceLinkTextUnits);
    CopyField(dst.sVal3, src.sVal3, kVoiceLinkTextUnits);
    CopyField(dst.sVal4, src.sVal4, kVoiceLinkLongUnits);
    CopyField(dst.name, src.name, kVoiceLinkTextUnits);
    CopyField(dst.position, src.position, kVoiceLinkTextUnits);
    CopyField(dst.dept, src.dept, kVoiceLinkTextUnits);
    CopyField(dst.phonenum, src.phonenum, kVoiceLinkTextUnits);
}

void SetVoiceField(char16_t* field, std::size_t width, std::string_view utf8) {
    if (width == 0) return;
    const std::u16string text = Utf8ToUtf16(TruncateUtf16(utf8, width - 1));
    // Keeps the copy within the field, with room for the terminator, whatever length the
    // conversion gives.
    const std::size_t n = std::min(text.size(), width - 1);
    std::memcpy(field, text.data(), n * sizeof(char16_t));
    std::fill(field + n, field + width, u'\0');
}

std::u16string GetVoiceField16(const char16_t* field, std::size_t width) {
    // A field filled to its full width without a terminator is read up to width and no further.
    std::size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return std::u16string(field, n);
}

std::string GetVoiceField(const char16_t* field, std::size_t width) {
    return Utf16ToUtf8(GetVoiceField16(field, width));
}

std::string VoiceRecordToBytes(const VOICE_LINK_DATA& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

VOICE_LINK_DATA VoiceRecordFromBytes(const void* data, std::size_t size) {
    VOICE_LINK_DATA r;
    ClearVoiceRecord(r);
    // A shorter block leaves the remaining fields zero; bytes beyond the record's size are
    // ignored.
    if (data && size > 0) std::memcpy(&r, data, std::min(size, sizeof r));
    return r;
}

bool AcceptVoiceLinkCopyData(std::uintptr_t dwData, const void* data, std::size_t size, VOICE_LINK_DATA& out,
                             bool requireFullSize) {
    if (dwData != kVoiceLinkCopyDataId) return false;
    // Without requireFullSize a null or short block is accepted too, and its missing part reads as
    // zeros.
    if (requireFullSize && (size != kVoiceLinkRecordSize || !data)) return false;
    out = VoiceRecordFromBytes(data, size);
    return true;
}

// The mask has a fixed length, so it doesn't show the secret's length; an empty result still tells
// that none was given.
std::string MaskSecret(std::string_view secret) { return secret.empty() ? std::string() : std::string("****"); }

std::string DescribeVoiceRecord(const VOICE_LINK_DATA& r) {
    // sVal2 is masked in a start record; for other kinds it is shown as it is.
    const bool start = GetVoiceField(r.sVal0) == VOICE_LINK_START;
    const std::string sVal2 = start ? MaskSecret(GetVoiceField(r.sVal2)) : GetVoiceField(r.sVal2);
    std::string s = "nMenu:" + std::to_string(r.nMenu);
    s += ", sVal0:" + GetVoiceField(r.sVal0);
    s += ", sVal1:" + GetVoiceField(r.sVal1);
    s += ", sVal2:" + sVal2;
    s += ", sVal3:" + GetVoiceField(r.sVal3);
    s += ", sVal4:" + GetVoiceField(r.sVal4);
    s += ", name:" + GetVoiceField(r.name);
    s += ", position:" + GetVoiceField(r.position);
    s += ", dept:" + GetVoiceField(r.dept);
    s += ", phonenum:" + GetVoiceField(r.phonenum);
    return s;
}

}  // namespace orvi

namespace orvi {

bool SendVoiceLinkRecord(const std::string& windowClass, const std::string& title, const VOICE_LINK_DATA& record) {
    return SendLinkCopyData(windowClass, title, 0, kVoiceLinkCopyDataId, &record, sizeof record);
}

void VoiceLinkInbox::SetOwner(WindowHandle owner, unsigned message) {
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = std::move(owner);
    message_ = message;
}

bool VoiceLinkInbox::Accept(const COPYDATASTRUCT* block, VOICE_LINK_DATA* copy) {
    if (!block) return false;
    VOICE_LINK_DATA record;
    if (!AcceptVoiceLinkCopyData(block->dwData, block->lpData, block->lpData ? block->cbData : 0, record,
                                 requireFullSize_))
        return false;
    // Filled before the queue is tried, so the caller has the record even if the result is false
    // later.
    if (copy) *copy = record;
    WindowHandle owner;
    unsigned message;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= kMaxQueued) return false;
        // Queued before the message is posted, so the record is there when the owner handles it.
        queue_.push_back(record);
        owner = owner_;
        message = message_;
    }
    // Posted with the mutex released, so Take and SetOwner are not held up by it.
    if (PostToWindow(owner, message)) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty()) queue_.pop_back();
    return false;
}

bool VoiceLinkInbox::Take(VOICE_LINK_DATA& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
}

std::size_t VoiceLinkInbox::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace orvi
