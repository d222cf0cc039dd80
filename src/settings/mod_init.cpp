#include "settings/mod_init.h"

#include "common/numbers.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "settings/placement_window.h"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace sanvelo {

namespace {
constexpr std::size_t kValueBuffer = 256; // at most 255 characters come back
constexpr std::size_t kNameField = 128;
constexpr std::string_view kWork = "Work";
constexpr std::string_view kWindows = "Windows";

std::string_view upToNul(std::string_view s)
{
    std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}
} // namespace

modInit::modInit(QString settingsPath, const Screen& screen)
    : m_settingsPath(std::move(settingsPath)), m_screen(screen),
      m_writer(std::make_unique<SettingsWriter>(m_settingsPath))
{
}

std::string modInit::ReadIni(std::string_view section, std::string_view key, const QString& file)
{
    return std::string(upToNul(GetPrivateProfileString(section, key, "", kValueBuffer, file)));
}

std::string modInit::WriteIni(std::string_view section, std::string_view key,
                              std::string_view value, const QString& file)
{
    // Nothing the program stores is worth a message when it cannot be written;
    // the running program keeps its choices either way.
    (void)WritePrivateProfileString(section.substr(0, kNameField), key.substr(0, kNameField),
                                    value, file);
    return {};
}

const std::string* modInit::settingsText() const
{
    const FileIdentity now = IdentityOfPath(m_settingsPath);
    if (!m_cache.valid || !now.Unchanged(m_cache.identity)) {
        m_cache.text = ReadProfileText(m_settingsPath);
        ++m_fileReads;
        // A file that changed while it was read is read again next time; so
        // is one changed in the last two seconds, as the file system's clock
        // may not tell two writes of one moment apart.
        m_cache.identity = now;
        const auto age = std::chrono::system_clock::now() -
                         std::chrono::system_clock::time_point(std::chrono::seconds(now.changed.tv_sec));
        m_cache.valid = IdentityOfPath(m_settingsPath).Unchanged(now) && age > std::chrono::seconds(2);
    }
    return m_cache.text ? &*m_cache.text : nullptr;
}

std::string modInit::ReadSetting(std::string_view section, std::string_view key) const
{
    // A value still waiting for the lock reads as it will from the file.
    if (std::optional<std::string> waiting = m_writer->Waiting(section.substr(0, kNameField), key.substr(0, kNameField))) {
        std::string_view value = upToNul(*waiting);
        const std::size_t first = value.find_first_not_of(" \t");
        value = first == std::string_view::npos ? std::string_view() : value.substr(first);
        value = value.substr(0, value.find_last_not_of(" \t") + 1);
        return std::string(value.substr(0, kValueBuffer - 1));
    }
    return std::string(upToNul(GetPrivateProfileStringFromText(section, key, "", kValueBuffer, settingsText())));
}

std::string modInit::ReadWork(std::string_view key) const { return ReadSetting(kWork, key); }

double modInit::ReadWorkNumber(std::string_view key, double deflt) const
{
    std::string text = ReadWork(key);
    if (text.empty())
        return deflt;
    return LeadingNumber(text);
}

SettingsWriter::Outcome modInit::SaveSetting(std::string_view section, std::string_view key,
                                             std::string_view value) const
{
    return m_writer->Write(section.substr(0, kNameField), key.substr(0, kNameField), value);
}

void modInit::SaveWork(std::string_view key, std::string_view value) const { SaveSetting(kWork, key, value); }

void modInit::SavePlacement(PlacementWindow& window, std::string_view key) const
{
    // A maximized or minimized window's frame says nothing about where it
    // should open next time; its normal placement is what is kept.
    if (window.State() != WindowState::Normal)
        window.ShowNormal();
    // The window's edges are single precision, so at most seven digits.
    std::string value = SingleText(static_cast<float>(window.Left()));
    value += ',';
    value += SingleText(static_cast<float>(window.Top()));
    value += ',';
    value += SingleText(static_cast<float>(window.Width()));
    value += ',';
    value += SingleText(static_cast<float>(window.Height()));
    SaveSetting(kWindows, key, value);
}

void modInit::RestorePlacement(PlacementWindow& window, std::string_view key) const
{
    std::string stored = ReadSetting(kWindows, key);
    if (stored.empty()) {
        CenterForm(window);
        return;
    }

    // Four commas appended: parts 0 to 3 always exist, empty where the stored
    // text has fewer numbers; anything after the fourth is ignored.
    stored += ",,,,";
    std::array<std::string_view, 4> parts;
    std::string_view rest = stored;
    for (std::string_view& part : parts) {
        std::size_t comma = rest.find(',');
        part = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
    }

    // A hand-edited number beyond single precision (1e39) has no edge to give
    // but an infinite one; such a part is left out like an empty one, and a
    // left edge of that kind centres the window like one beyond the screen.
    auto edge = [](std::string_view text) -> std::optional<float> {
        const double v = LeadingNumber(text);
        if (std::fabs(v) > std::numeric_limits<float>::max())
            return std::nullopt;
        return static_cast<float>(v);
    };

    // Each edge is applied on its own, like setting one property after the
    // other; an empty part leaves that edge as it is.
    if (!parts[0].empty()) {
        std::optional<float> x = edge(parts[0]);
        if (!x || *x > static_cast<float>(m_screen.WidthTwips()))
            CenterForm(window);
        else
            window.Move(*x, window.Top(), window.Width(), window.Height());
    }
    if (std::optional<float> top; !parts[1].empty() && (top = edge(parts[1])))
        window.Move(window.Left(), *top, window.Width(), window.Height());
    if (std::optional<float> width; !parts[2].empty() && (width = edge(parts[2])))
        window.Move(window.Left(), window.Top(), *width, window.Height());
    if (std::optional<float> height; !parts[3].empty() && (height = edge(parts[3])))
        window.Move(window.Left(), window.Top(), window.Width(), *height);
}

void modInit::CenterForm(PlacementWindow& window) const
{
    std::optional<std::int32_t> dx = ToInt32(m_screen.WidthTwips() - window.Width());
    std::optional<std::int32_t> dy = ToInt32(m_screen.HeightTwips() - window.Height());
    // A size beyond 32 bits cannot be centred; the window then stays where it is.
    if (!dx || !dy)
        return;
    // Integer halves that drop the remainder towards zero: a window 301 twips
    // wider than the screen stands at -150.
    window.Move(*dx / 2, *dy / 2, window.Width(), window.Height());
}

} // namespace sanvelo
