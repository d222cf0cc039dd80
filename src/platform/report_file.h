#pragma once

// A report written to a file, the PDF save and the print dialog's "print to
// file" alike: the whole document is made first, then written beside the
// target and renamed over it only when every byte is on the disk. A failure
// leaves an older file of that name whole and says why in words.

#include <QByteArray>
#include <QPageLayout>
#include <QString>

namespace sanvelo {

struct DiarySnapshot;
struct ReportRequest;

// The report as the bytes of a PDF in the layout at the resolution; empty
// when it could not be painted.
QByteArray DiaryReportPdfBytes(const DiarySnapshot& diary, const ReportRequest& request, const QPageLayout& layout,
                               int resolution);

// Writes the bytes beside path, syncs them and renames them over path. 0 on
// success, else the error number of the step that failed (the temporary file
// is then removed, and path is as it was).
int WriteFileBeside(const QString& path, const QByteArray& bytes);

// Why a file could not be written, for the message: a full disk, a read-only
// folder, no permission, or the system's own words for anything else.
QString FileWriteFailureText(int error);

} // namespace sanvelo
