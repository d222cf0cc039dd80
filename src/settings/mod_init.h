#pragma once

// modInit: the settings file (options and window placements) and the routines
// that store and restore a window's placement in it. Nothing is cached: every
// read and every write goes to the file at once, so another program's change is
// seen by the next read.

#include <QString>

#include <string>
#include <string_view>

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

    void SaveSetting(std::string_view section, std::string_view key, std::string_view value) const;
    void SaveWork(std::string_view key, std::string_view value) const;

    // Returns the window to the normal state and stores its outer left, top,
    // width and height in twips as "l,t,w,h" under key in section "Windows".
    void SavePlacement(PlacementWindow& window, std::string_view key) const;
    // Applies the placement stored under key part by part (an empty part keeps
    // that edge or size), or centres the window when nothing is stored.
    void RestorePlacement(PlacementWindow& window, std::string_view key) const;
    // Centres the window on the whole primary screen, keeping its size.
    void CenterForm(PlacementWindow& window) const;

private:
    QString m_settingsPath;
    const Screen& m_screen;
};

} // namespace sanvelo
