/*
 * Keeps a text in one 64-bit word whose top two bits give the kind. A short text sits inline, a
 * longer loaded text points into the diary's bytes, and any other text is a heap block headed by
 * its length.
 */
#include "readings/diary_text.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace sanvelo::detail {

void PackedText::setCopy(std::string_view text)
{
    release();
    m_bits = 0;
    if (text.empty())
        return;
    // Up to seven bytes go in the word's low bytes, with the kind in bits 62–63 and the length in
    // bits 56–58. For example, "abc" stores length 3.
    if (text.size() <= 7) {
        std::memcpy(&m_bits, text.data(), text.size());
        m_bits |= (kInline << kKindShift) | (std::uint64_t{text.size()} << kInlineLengthShift);
        return;
    }
    // The block holds the length as a size_t with the bytes right after it, which is how view
    // reads it back.
    auto* block = static_cast<std::size_t*>(::operator new(sizeof(std::size_t) + text.size()));
    *block = text.size();
    std::memcpy(block + 1, text.data(), text.size());
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    if ((address & ~kPointerMask) != 0) // beyond the 48 bits of every user address the kernels give today
        std::abort();
    m_bits = (kOwned << kKindShift) | address;
}

bool PackedText::setReferring(std::string_view text)
{
    const auto address = reinterpret_cast<std::uintptr_t>(text.data());
    // A view keeps 14 length bits, so a text over 16383 bytes is copied. A text of seven bytes or
    // fewer is copied too, because it fits inline.
    if (text.size() <= 7 || text.size() > kMaxView || (address & ~kPointerMask) != 0) {
        setCopy(text);
        return false;
    }
    release();
    m_bits = (std::uint64_t{text.size()} << kLengthShift) | address;
    return true;
}

// The block's address is the word's low 48 bits.
void PackedText::freeOwned() noexcept { ::operator delete(reinterpret_cast<void*>(m_bits & kPointerMask)); }

} // namespace sanvelo::detail
