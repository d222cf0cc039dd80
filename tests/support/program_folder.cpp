/*
 * Gives a widget test a private temporary folder: files are written, read and checked by name
 * inside it, and Open builds a main window whose program folder is that folder and whose clock,
 * screen and dialogs are this fixture's own members.
 */
#include "support/program_folder.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace sanvelo::test {

ProgramFolder::ProgramFolder()
{
    // Construction fails at once if no temporary folder could be made, before any test writes into
    // it.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
}

void ProgramFolder::Write(const QString& name, const QByteArray& bytes) const
{
    QFile f(Path(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture");
}

QByteArray ProgramFolder::Read(const QString& name) const
{
    QFile f(Path(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool ProgramFolder::Exists(const QString& name) const { return QFileInfo::exists(Path(name)); }

std::unique_ptr<frmMain> ProgramFolder::Open()
{
    MainContext context;
    // The context points at this object's members, so they must outlive the window's use of them.
    context.AppDir = AppDir();
    context.clock = &clock;
    context.screen = &screen;
    context.dialogs = &dialogs;
    return std::make_unique<frmMain>(context);
}

} // namespace sanvelo::test
