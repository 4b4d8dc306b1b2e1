// Pictures and text taken from the PDF sources of a studio document: the
// page-by-page text digest the imagery planner reads, the embedded pictures
// (written as stored, "<stem>-figNN.jpg|jp2") and the rendered pages
// ("<stem>-pNN.jpg") that join the document's media.
//
// Pure functions over files on disk; they run off the main thread and never
// throw. Paths they return are project-relative ("media/<file name>").
#pragma once

#include <QList>
#include <QString>

namespace StudioPdfMining {

struct Digest {
    QString name;      // the source's file name
    QString text;      // "[[PAGE k]] …" lines
    int pageCount = 0; // 0 when the file cannot be opened

    bool operator==(const Digest&) const = default;
};

struct Source {
    QString name;
    QString path;
};

inline constexpr int kFigurePages = 40;    // pictures are looked for on these first pages
inline constexpr int kDigestPages = 60;    // text is read from these first pages
inline constexpr qint64 kMinFigureBytes = 4000; // a picture must be larger than this
inline constexpr int kMinFigureSide = 60;  // and wider and taller than this

// One digest per file, in order, sharing `budget` characters.
QList<Digest> pageDigests(const QList<Source>& files, int budget);

// Up to `cap` embedded pictures of the PDF at `path`, written into `folder`
// as "<base>-figNN.<jpg|jp2>"; the written files' paths in order.
QStringList extractEmbeddedImages(const QString& path, const QString& base, const QString& folder, int cap);

// The embedded pictures (up to `figCap`), then the listed pages (1-based;
// numbers out of range skipped) rendered as "<base>-pNN.jpg".
QStringList minePDF(const QString& path, const QString& base, const QString& folder, int figCap,
                    const QList<int>& pages);

// The scale a page of this width (points) is rendered at.
double renderScale(double pageWidth);

} // namespace StudioPdfMining
