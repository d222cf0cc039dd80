#pragma once

// The bytes of a reading's note and of a first field that did not read, kept
// in eight bytes each. A diary of millions of lines is mostly lines with no
// note and lines of a few characters: a std::string (32 bytes) and an
// optional one (40) per reading cost more than the file itself. Here a text
// of up to seven bytes sits in the eight bytes themselves, a longer one
// loaded from a diary points into the diary's bytes, which the loader keeps
// alive for as long as its lists, and any other text owns a copy on the heap.

#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace sanvelo {

namespace detail {

class PackedText {
public:
    std::string_view view() const noexcept
    {
        switch (m_bits >> kKindShift) {
        case kView:
            return {reinterpret_cast<const char*>(m_bits & kPointerMask), (m_bits >> kLengthShift) & kMaxView};
        case kInline:
            return {reinterpret_cast<const char*>(&m_bits), (m_bits >> kInlineLengthShift) & 7};
        case kOwned: {
            const auto* block = reinterpret_cast<const std::size_t*>(m_bits & kPointerMask);
            return {reinterpret_cast<const char*>(block + 1), *block};
        }
        default:
            return {};
        }
    }

protected:
    static constexpr std::uint64_t kNoneBits = std::uint64_t{3} << 62;

    constexpr explicit PackedText(std::uint64_t bits) noexcept : m_bits(bits) {}
    PackedText(const PackedText& other) : m_bits(0) { copyFrom(other); }
    PackedText(PackedText&& other) noexcept : m_bits(other.m_bits) { other.m_bits = 0; }
    PackedText& operator=(const PackedText& other)
    {
        if (this != &other) {
            release();
            copyFrom(other);
        }
        return *this;
    }
    PackedText& operator=(PackedText&& other) noexcept
    {
        if (this != &other) {
            release();
            m_bits = other.m_bits;
            other.m_bits = 0;
        }
        return *this;
    }
    ~PackedText() { release(); }

    bool isNone() const noexcept { return m_bits == kNoneBits; }
    void setEmpty() noexcept { release(); }
    void setNone() noexcept
    {
        release();
        m_bits = kNoneBits;
    }
    // A copy of `text`.
    void setCopy(std::string_view text);
    // `text`, which lies in bytes that outlive this value and are never
    // changed while it refers to them; short texts are copied all the same.
    // True when it points into those bytes.
    bool setReferring(std::string_view text);

private:
    static_assert(std::endian::native == std::endian::little, "inline texts are the low bytes of the word");
    static constexpr int kKindShift = 62;
    static constexpr int kLengthShift = 48;
    static constexpr int kInlineLengthShift = 56;
    static constexpr std::uint64_t kView = 0, kInline = 1, kOwned = 2;
    static constexpr std::uint64_t kPointerMask = (std::uint64_t{1} << kLengthShift) - 1;
    static constexpr std::uint64_t kMaxView = (std::uint64_t{1} << (kKindShift - kLengthShift)) - 1;

    void copyFrom(const PackedText& other)
    {
        if ((other.m_bits >> kKindShift) == kOwned)
            setCopy(other.view());
        else
            m_bits = other.m_bits;
    }
    void release() noexcept
    {
        if ((m_bits >> kKindShift) == kOwned)
            freeOwned();
        m_bits = 0;
    }
    void freeOwned() noexcept;

    std::uint64_t m_bits;
};

} // namespace detail

// A note: raw bytes, never decoded.
class DiaryText : public detail::PackedText {
public:
    DiaryText() noexcept : PackedText(0) {}
    explicit DiaryText(std::string_view text) : PackedText(0) { setCopy(text); }
    explicit DiaryText(const std::string& text) : DiaryText(std::string_view(text)) {}
    explicit DiaryText(const char* text) : DiaryText(std::string_view(text)) {}

    DiaryText& operator=(std::string_view text)
    {
        setCopy(text);
        return *this;
    }
    DiaryText& operator=(const std::string& text) { return *this = std::string_view(text); }
    DiaryText& operator=(const char* text) { return *this = std::string_view(text); }
    void assign(std::string_view text) { setCopy(text); }
    void clear() noexcept { setEmpty(); }
    // For the loader: see PackedText::setReferring.
    bool refer(std::string_view text) { return setReferring(text); }

    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return view().empty(); }
    const char* data() const noexcept { return view().data(); }

    friend bool operator==(const DiaryText& a, const DiaryText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const DiaryText& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const DiaryText& t) { return out << t.view(); }
};

// A text or none, as std::optional<std::string> reads.
class OptionalDiaryText : public detail::PackedText {
public:
    OptionalDiaryText() noexcept : PackedText(kNoneBits) {}
    OptionalDiaryText(std::nullopt_t) noexcept : OptionalDiaryText() {}
    explicit OptionalDiaryText(std::string_view text) : PackedText(0) { setCopy(text); }
    explicit OptionalDiaryText(const std::string& text) : OptionalDiaryText(std::string_view(text)) {}
    explicit OptionalDiaryText(const char* text) : OptionalDiaryText(std::string_view(text)) {}
    explicit OptionalDiaryText(const std::optional<std::string>& text) : OptionalDiaryText()
    {
        if (text)
            setCopy(*text);
    }

    OptionalDiaryText& operator=(std::nullopt_t) noexcept
    {
        setNone();
        return *this;
    }
    OptionalDiaryText& operator=(std::string_view text)
    {
        setCopy(text);
        return *this;
    }
    OptionalDiaryText& operator=(const std::string& text) { return *this = std::string_view(text); }
    OptionalDiaryText& operator=(const char* text) { return *this = std::string_view(text); }
    void emplace(std::string_view text) { setCopy(text); }
    void reset() noexcept { setNone(); }
    // For the loader: see PackedText::setReferring.
    bool refer(std::string_view text) { return setReferring(text); }

    bool has_value() const noexcept { return !isNone(); }
    explicit operator bool() const noexcept { return has_value(); }
    // The text; empty when there is none.
    std::string_view operator*() const noexcept { return view(); }
    std::string_view value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return view();
    }
    struct Arrow {
        std::string_view text;
        const std::string_view* operator->() const noexcept { return &text; }
    };
    Arrow operator->() const noexcept { return {view()}; }
    std::optional<std::string> str() const
    {
        return has_value() ? std::optional<std::string>(std::string(view())) : std::nullopt;
    }

    friend bool operator==(const OptionalDiaryText& a, const OptionalDiaryText& b) noexcept
    {
        return a.has_value() == b.has_value() && a.view() == b.view();
    }
    friend bool operator==(const OptionalDiaryText& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(const OptionalDiaryText& a, std::string_view b) noexcept
    {
        return a.has_value() && a.view() == b;
    }
    template <typename T>
    friend bool operator==(const OptionalDiaryText& a, const std::optional<T>& b)
    {
        return b ? a == std::string_view(*b) : !a.has_value();
    }
    friend std::ostream& operator<<(std::ostream& out, const OptionalDiaryText& t)
    {
        return t.has_value() ? out << '"' << t.view() << '"' : out << "(none)";
    }
};

} // namespace sanvelo
