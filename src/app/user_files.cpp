/*
 * Proposes a save folder, the documents folder or home, and compares paths by resolved target when
 * both files exist.
 */
#include "app/user_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sanvelo {

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    // When either is missing, only the text is compared, made absolute and with "." and ".." parts
    // removed.
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace sanvelo
