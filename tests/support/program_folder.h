#pragma once

// A temporary program folder with a main window pointed at it, for widget tests.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/frm_main.h"
#include "platform/screen.h"
#include "support/fixed_clock.h"
#include "support/scripted_dialogs.h"

namespace sanvelo::test {

class ProgramFolder {
public:
    ProgramFolder();
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString AppDir() const { return m_dir.path() + QStringLiteral("/"); }
    void Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;
    bool Exists(const QString& name) const;

    // A new main window over this folder (start-up runs in the constructor).
    std::unique_ptr<frmMain> Open();

    FixedClock clock;
    QtScreen screen;
    ScriptedDialogs dialogs;

private:
    QTemporaryDir m_dir;
};

} // namespace sanvelo::test
