/*
 * Drives poppler's command-line tools through QProcess. pdftotext gives plain text and, with
 * -bbox, a tagged listing of words and boxes that PdfPages parses line by line with regular
 * expressions. PdfLineAt regroups those words into visual rows, and PdfLinesStartingWith picks
 * rows by their first word. pdftoppm renders one page to a PNG in a temporary folder.
 */
#include "support/pdf_text.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace sanvelo::test {

namespace {

// The tool's standard output; empty when it could not run to a clean end.
QByteArray run(const QString& tool, const QStringList& args)
{
    QProcess p;
    // A missing tool gives an empty program path, so the process never finishes. The result is
    // then empty, as it is for a crash, a non-zero exit or a run longer than 60 seconds.
    p.start(QStandardPaths::findExecutable(tool), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

QStringList pageArgs(int page)
{
    // Page 0 or below passes no -f/-l range, so the tool covers every page.
    if (page <= 0)
        return {};
    return {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)};
}

QString unescape(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // &amp; is replaced last so that an escaped entity such as &amp;lt; becomes the text &lt;
    // rather than <.
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

} // namespace

bool PopplerTools(QString* why)
{
    // Stops at the first missing tool, so why names only that one.
    for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *why = QStringLiteral("%1 is not installed (Debian's poppler-utils)").arg(QString::fromLatin1(tool));
            return false;
        }
    }
    return true;
}

QString PdfText(const QString& path, int page)
{
    QStringList args = pageArgs(page);
    // The trailing "-" makes pdftotext write to standard output, which run captures.
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args));
}

QString PdfTextSqueezed(const QString& path, int page)
{
    QString text = PdfText(path, page);
    // \s matches any whitespace, so blanks, tabs and line breaks all go.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

std::vector<PdfPage> PdfPages(const QString& path)
{
    const QString html = QString::fromUtf8(run(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}));
    // Each pattern must match a whole tag within one output line. Word lines that come before any
    // page line are skipped.
    static const QRegularExpression pageTag(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">(.*)</word>"));
    std::vector<PdfPage> pages;
    for (const QString& line : html.split(QLatin1Char('\n'))) {
        if (const auto m = pageTag.match(line); m.hasMatch()) {
            pages.push_back({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
            continue;
        }
        const auto w = wordTag.match(line);
        if (!w.hasMatch() || pages.empty())
            continue;
        const double x1 = w.captured(1).toDouble(), y1 = w.captured(2).toDouble();
        const double x2 = w.captured(3).toDouble(), y2 = w.captured(4).toDouble();
        // The page number is the count of pages seen so far, so it starts at 1.
        pages.back().words.push_back(
            {static_cast<int>(pages.size()), unescape(w.captured(5)), QRectF(QPointF(x1, y1), QPointF(x2, y2))});
    }
    return pages;
}

QString PdfLineAt(const PdfPage& page, const PdfWord& anchor)
{
    std::vector<const PdfWord*> line;
    // A word joins the anchor's row when its vertical centre lies less than half the anchor's
    // height from the anchor's centre. For example, an anchor spanning y 100 to 110 takes words
    // centred strictly between 100 and 110.
    const double middle = anchor.box.center().y();
    for (const PdfWord& w : page.words)
        if (std::abs(w.box.center().y() - middle) < anchor.box.height() / 2)
            line.push_back(&w);
    // stable_sort keeps the tool's order for words that start at the same x.
    std::stable_sort(line.begin(), line.end(),
                     [](const PdfWord* a, const PdfWord* b) { return a->box.left() < b->box.left(); });
    QStringList texts;
    for (const PdfWord* w : line)
        texts << w->text;
    return texts.join(QLatin1Char(' '));
}

QStringList PdfLinesStartingWith(const std::vector<PdfPage>& pages, const QString& first)
{
    QStringList lines;
    for (const PdfPage& page : pages) {
        std::vector<const PdfWord*> anchors;
        for (const PdfWord& w : page.words)
            if (w.text == first)
                anchors.push_back(&w);
        // Anchors are sorted by their top, so rows of a page come top to bottom. Pages keep their
        // order.
        std::stable_sort(anchors.begin(), anchors.end(),
                         [](const PdfWord* a, const PdfWord* b) { return a->box.top() < b->box.top(); });
        for (const PdfWord* anchor : anchors) {
            const QString line = PdfLineAt(page, *anchor);
            // An anchor that is not the leftmost word of its row does not add that row.
            if (line.startsWith(first))
                lines << line;
        }
    }
    return lines;
}

QImage PdfPageImage(const QString& path, int page, int dotsPerInch)
{
    // The folder and the PNG in it are removed when dir goes out of scope, after the image has
    // been loaded.
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString stem = dir.filePath(QStringLiteral("page"));
    QStringList args = pageArgs(page);
    args << QStringLiteral("-r") << QString::number(dotsPerInch) << QStringLiteral("-png")
         << QStringLiteral("-singlefile") << path << stem;
    // -singlefile makes pdftoppm write stem.png with no page suffix, which is the name loaded
    // below.
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // A missing or unreadable PNG gives a null QImage.
    return QImage(stem + QStringLiteral(".png"));
}

} // namespace sanvelo::test
