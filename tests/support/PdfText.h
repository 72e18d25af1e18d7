#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace vcrm::test {

// One page of a PDF the program wrote (QPdfWriter), read back: its size and
// the texts drawn on it, each with the box it takes, in points from the
// page's top-left corner.
struct PdfPage
{
    struct Text
    {
        QString text;
        QRectF box;
    };
    QRectF box; // the page (its media box)
    QList<Text> texts;

    // The boxes of the drawn texts that hold `text`.
    QList<QRectF> find(const QString& text) const;
    // Every text of the page, one after another.
    QString text() const;
};
using PdfPages = QList<PdfPage>;

// The pages of a PDF as Qt writes them (compressed streams, fonts with a
// ToUnicode map); no pages for a file that cannot be read.
PdfPages readPdf(const QString& fileName);

} // namespace vcrm::test
