#pragma once

// modInit: the settings file (options and window placements) and the routines
// that store and restore a window's placement in it. Every write goes to the
// file at once, or, while another copy of the program holds the folder's lock,
// as soon as it lets go, without keeping the caller waiting; reads meanwhile
// give the value that waits. Reads look at what the file is (device, inode, size,
// modification and change times) and read it again only when that changed, so
// another program's change is seen by the next read and a large file is not
// read on every redraw.

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_safety.h"
#include "settings/settings_writer.h"

namespace sanvelo {

class PlacementWindow;
class Screen;

class modInit {
public:
    // settingsPath is the settings file; screen measures the primary screen for
    // centring. Both must outlive this object.
    modInit(QString settingsPath, const Screen& screen);

    const QString& SettingsPath() const { return m_settingsPath; }

    // The value under key in section of file, at most 255 characters; "" when
    // the file, the section or the key is missing.
    static std::string ReadIni(std::string_view section, std::string_view key, const QString& file);
    // Stores value (names cut to 128 characters); always returns "". A failed
    // write is not reported: the settings are a convenience, never worth a
    // message.
    static std::string WriteIni(std::string_view section, std::string_view key,
                                std::string_view value, const QString& file);

    std::string ReadSetting(std::string_view section, std::string_view key) const;
    // Section "Work" of the settings file.
    std::string ReadWork(std::string_view key) const;
    // The leading number of ReadWork(key); deflt only when that text is empty,
    // so text without a number gives 0.
    double ReadWorkNumber(std::string_view key, double deflt) const;

    // Not reported when it fails, but the outcome says so to a caller that
    // wants to tell the user.
    SettingsWriter::Outcome SaveSetting(std::string_view section, std::string_view key,
                                        std::string_view value) const;
    void SaveWork(std::string_view key, std::string_view value) const;
    // No write waits for the lock any more: everything saved is on disk (or
    // could not be written at all).
    bool WritesDone() const { return m_writer->Idle(); }

    // Returns the window to the normal state and stores its outer left, top,
    // width and height in twips as "l,t,w,h" under key in section "Windows".
    void SavePlacement(PlacementWindow& window, std::string_view key) const;
    // Applies the placement stored under key part by part (an empty part keeps
    // that edge or size), or centres the window when nothing is stored.
    void RestorePlacement(PlacementWindow& window, std::string_view key) const;
    // Centres the window on the whole primary screen, keeping its size.
    void CenterForm(PlacementWindow& window) const;

    // How often the file was read so far.
    int FileReads() const { return m_fileReads; }

private:
    // The file's text as last read, and what the file was then.
    const std::string* settingsText() const;

    QString m_settingsPath;
    const Screen& m_screen;
    struct Cache {
        bool valid = false;
        FileIdentity identity;
        std::optional<std::string> text;
    };
    mutable Cache m_cache;
    std::unique_ptr<SettingsWriter> m_writer;
    mutable int m_fileReads = 0;
};

} // namespace sanvelo
