#pragma once

// Reading a PDF back as a person's tools do, with poppler's pdftotext,
// pdfinfo and pdftoppm: its text, the words with their places on the page,
// and a page as an image.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace sanvelo::test {

// True when the poppler tools are installed; otherwise why not.
bool PopplerTools(QString* why);

// The text of one page (from 1), or of all pages with page 0.
QString PdfText(const QString& path, int page = 0);
// The same with every blank and line end taken out, so a test looks for a
// phrase however the tool spaced or broke it.
QString PdfTextSqueezed(const QString& path, int page = 0);

struct PdfWord {
    int page = 0;     // from 1
    QString text;
    QRectF box;       // in points from the page's top-left corner
};

struct PdfPage {
    QSizeF size; // points
    std::vector<PdfWord> words;
};

// Every page with its words, in the order pdftotext gives them.
std::vector<PdfPage> PdfPages(const QString& path);

// The words on the anchor's line of the page, left to right, one blank
// between them: a table row as a person reads it, whatever order the tool
// found its cells in.
QString PdfLineAt(const PdfPage& page, const PdfWord& anchor);
// Each line whose first word is `first`, from the top of the first page down.
QStringList PdfLinesStartingWith(const std::vector<PdfPage>& pages, const QString& first);

// One page (from 1) drawn at the resolution; a null image when it cannot be.
QImage PdfPageImage(const QString& path, int page, int dotsPerInch);

} // namespace sanvelo::test
