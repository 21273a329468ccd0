// Arbitrary copy-data bytes as a link record: copied into a zeroed record, then every
// field read as text (fields without a terminator must stop at their width).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "shared/voice_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvi::VOICE_LINK_DATA rec;
    const bool exact = size > 0 && (data[0] & 1);
    if (!orvi::AcceptVoiceLinkCopyData(1, data, size, rec, exact)) return 0;
    const std::string fields[] = {
        orvi::GetVoiceField(rec.sVal0), orvi::GetVoiceField(rec.sVal1), orvi::GetVoiceField(rec.sVal2),
        orvi::GetVoiceField(rec.sVal3), orvi::GetVoiceField(rec.sVal4), orvi::GetVoiceField(rec.name),
        orvi::GetVoiceField(rec.position), orvi::GetVoiceField(rec.dept), orvi::GetVoiceField(rec.phonenum)};
    for (const auto& f : fields)
        if (!orvi::IsValidUtf8(f)) std::abort();
    // A record built from the texts read back fits again.
    orvi::VOICE_LINK_DATA copy = orvi::MakeVoiceRecord(rec.nMenu, fields[0]);
    orvi::SetVoiceField(copy.sVal4, fields[4]);
    if (orvi::GetVoiceField(copy.sVal4).size() > fields[4].size()) std::abort();
    return 0;
}
