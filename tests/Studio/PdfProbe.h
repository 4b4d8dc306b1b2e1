// Reading a PDF the way a viewer would, through poppler's command line tools:
// its page count and page sizes (pdfinfo), its text (pdftotext), its images (pdfimages) and the
// colour at a point of one rendered page (pdftoppm).
#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace PdfProbe {

inline QString run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(60000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The size in points of every page, in order; empty when poppler cannot read
// the file.
inline QList<QSizeF> pageSizes(const QString& pdf)
{
    bool ok = false;
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                         QStringLiteral("-l"), QStringLiteral("100000"), pdf},
                             &ok);
    if (!ok)
        return {};
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("^Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto count = pages.match(info);
    if (!count.hasMatch() || count.captured(1).toInt() != sizes.size())
        return {};
    return sizes;
}

// The text a reader gets out of the file (pdftotext, in reading order);
// empty when poppler cannot read it.
inline QString text(const QString& pdf)
{
    bool ok = false;
    const QString out = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &ok);
    return ok ? out : QString();
}

struct Image {
    int page = 0;
    int width = 0;
    int height = 0;
    QString encoding;
};

// The images of the file as pdfimages lists them.
inline QList<Image> images(const QString& pdf)
{
    const QString list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QList<Image> out;
    for (const QString& row : list.split(QLatin1Char('\n'))) {
        const QStringList f = row.simplified().split(QLatin1Char(' '));
        if (f.size() < 10 || !f.at(0).front().isDigit())
            continue;
        out.append(Image {f.at(0).toInt(), f.at(3).toInt(), f.at(4).toInt(), f.at(8)});
    }
    return out;
}

// Page `page` (from 1) rendered at a low resolution.
inline QImage render(const QString& pdf, int page)
{
    QTemporaryDir dir;
    const QString prefix = dir.path() + QStringLiteral("/page");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("18"), QStringLiteral("-f"),
                                     QString::number(page), QStringLiteral("-l"), QString::number(page),
                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// The colour at a fraction of the page's width and height.
inline QColor colourAt(const QImage& image, double fx, double fy)
{
    if (image.isNull())
        return QColor();
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

} // namespace PdfProbe
