#pragma once

// Writes to the settings file that never keep the window waiting. Another
// copy of the program may hold the folder's lock for as long as its save
// waits; a value chosen meanwhile (a graph mode, a span, a start day) is kept
// here and written by a thread of its own as soon as the lock is free. Only
// the last value of each key is written, and what waits is what the settings
// read back meanwhile.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace sanvelo {

class SettingsWriter {
public:
    enum class Outcome {
        Written, // on disk
        Waiting, // the lock is held by another copy: written when it is free
        Failed,  // the file cannot be written (a full disk, a read-only file)
    };

    explicit SettingsWriter(QString file);
    // Gives up what still waits for the lock; whoever must not lose it waits
    // for Idle() first.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // Stores value under key in section: at once when the lock is free and
    // nothing waits, else once the lock is free, after what waits already.
    Outcome Write(std::string_view section, std::string_view key, std::string_view value);
    // The value that waits to be written under key in section, if one does.
    std::optional<std::string> Waiting(std::string_view section, std::string_view key) const;
    // Nothing waits to be written.
    bool Idle() const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
        std::uint64_t generation = 0;
    };
    static std::string nameOf(std::string_view section, std::string_view key);
    void run();

    const QString m_file;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // By section and key in lower case, as the file matches them.
    std::map<std::string, Entry> m_waiting;
    std::uint64_t m_generation = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace sanvelo
