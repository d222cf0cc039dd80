#include "settings/settings_writer.h"

#include <utility>
#include <vector>

#include "platform/file_safety.h"
#include "platform/profile.h"

namespace sanvelo {

namespace {

// How long one look for a free lock lasts before the writer looks whether it
// is to stop.
constexpr std::chrono::seconds kLockWait{60};

bool lockIsFree(const QString& file) { return FolderLock(file, std::chrono::milliseconds(0)).Held(); }

} // namespace

SettingsWriter::SettingsWriter(QString file) : m_file(std::move(file)) {}

SettingsWriter::~SettingsWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::string SettingsWriter::nameOf(std::string_view section, std::string_view key)
{
    // The file matches names regardless of ASCII case and up to a NUL.
    auto lower = [](std::string_view s) {
        s = s.substr(0, s.find('\0'));
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    return lower(section) + '\0' + lower(key);
}

SettingsWriter::Outcome SettingsWriter::Write(std::string_view section, std::string_view key, std::string_view value)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_waiting.empty()) {
            // After what waits, so that the last value is the one kept.
            Entry& e = m_waiting[nameOf(section, key)];
            e = {std::string(section), std::string(key), std::string(value), ++m_generation};
            m_wake.notify_all();
            return Outcome::Waiting;
        }
    }
    // Only this thread adds what waits, so nothing can start waiting between
    // here and the write. The write takes the lock again: another copy can
    // take it in that moment, and the write then waits for it as every write
    // did before.
    if (lockIsFree(m_file))
        return WritePrivateProfileString(section, key, value, m_file) ? Outcome::Written : Outcome::Failed;

    const std::lock_guard lock(m_mutex);
    m_waiting[nameOf(section, key)] = {std::string(section), std::string(key), std::string(value), ++m_generation};
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_all();
    return Outcome::Waiting;
}

std::optional<std::string> SettingsWriter::Waiting(std::string_view section, std::string_view key) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_waiting.find(nameOf(section, key));
    if (it == m_waiting.end())
        return std::nullopt;
    return it->second.value;
}

bool SettingsWriter::Idle() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting.empty();
}

void SettingsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop)
            return;
        lock.unlock();
        // Waits for the other copy to let go; the write itself then takes the
        // lock again.
        const bool free = FolderLock(m_file, kLockWait, &m_stop).Held();
        lock.lock();
        if (!free)
            continue;
        std::vector<Entry> batch;
        for (const auto& [name, e] : m_waiting)
            batch.push_back(e);
        lock.unlock();
        for (const Entry& e : batch) {
            const bool written = WritePrivateProfileString(e.section, e.key, e.value, m_file);
            // A write that failed with the lock free cannot be done at all
            // (the settings are a convenience and say nothing of it); one
            // that met the lock held again is tried again.
            const bool done = written || lockIsFree(m_file);
            lock.lock();
            const auto it = m_waiting.find(nameOf(e.section, e.key));
            if (done && it != m_waiting.end() && it->second.generation == e.generation)
                m_waiting.erase(it);
            lock.unlock();
            if (!done)
                break;
        }
        lock.lock();
    }
}

} // namespace sanvelo
