/*
 * Implements a list of user numbers over a plain vector, where every lookup is a linear scan and
 * order of arrival survives removals. AddUnique and AddFromText check for repeats, while the bare
 * Add does not. The drain of waiting UI calls and the digit test share no state with the list.
 */
#include "messenger/core/stores/ptr_array.h"

#include <algorithm>

#include "messenger/core/stores/record_text.h"

namespace orvi {

int CNvUIntArray::AddUnique(unsigned int value) {
    if (Contains(value)) return 0;
    return Add(value);
}

bool CNvUIntArray::AddFromText(std::string_view text) {
    CStringArray pieces;
    rectext::SplitInto(text, pieces, ',');
    for (const auto& piece : pieces) {
        // An empty piece names nobody; it never becomes user 0.
        if (piece.empty()) continue;
        // Going through AddUnique drops repeats, also against values already listed: "7,7,3" on an
        // empty list gives 7, 3.
        AddUnique(static_cast<unsigned int>(rectext::ToInt(piece)));
    }
    return true;
}

bool CNvUIntArray::SameSet(const CNvUIntArray& other) const {
    // With equal counts a one-way check is enough, provided neither list holds a repeat.
    if (values_.size() != other.values_.size()) return false;
    for (unsigned int v : values_)
        if (!other.Contains(v)) return false;
    return true;
}

int CNvUIntArray::Find(unsigned int value) const {
    auto it = std::find(values_.begin(), values_.end(), value);
    return it == values_.end() ? -1 : static_cast<int>(it - values_.begin());
}

bool CNvUIntArray::RemoveValue(unsigned int value) {
    auto it = std::find(values_.begin(), values_.end(), value);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

void CNvUIntArray::RemoveAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return;
    values_.erase(values_.begin() + index);
}

CThreadParam::~CThreadParam() = default;

void PumpMessages() {
    auto dispatcher = GetUiDispatcher();
    if (dispatcher && dispatcher->IsUiThread()) dispatcher->Drain();
}

bool IsAllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace orvi
