#pragma once

// Where the files the user saves are proposed, and when two paths name the
// same file: the report, the export and the command line ask the same.

#include <QString>

namespace sanvelo {

// The user's documents folder, or the home folder where there is none.
QString DocumentsFolder();

// The same file, whether either is there yet or not.
bool SameFile(const QString& a, const QString& b);

} // namespace sanvelo
