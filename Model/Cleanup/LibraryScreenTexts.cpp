/*
 * Converts between the loosely typed values of QML and the typed inputs of the text functions,
 * leaving the wording to those. Arguments that may be null become optionals, lists and maps become
 * records, and results go back as maps whose keys the QML side reads by name. Each call works from
 * its arguments alone, so a binding is evaluated again when a value it passes changes.
 */
#include "Model/Cleanup/LibraryScreenTexts.h"

#include "Model/Cleanup/DuplicatesView.h"
#include "Model/Cleanup/LibraryHealth.h"
#include "Model/Models/Format.h"

namespace {

// Both a null and an undefined from QML end up as no value, so neither can be mistaken for a text.
std::optional<QString> optText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toString();
}

// A key missing from an entry gives an empty name or a 0, and the entry is still added. A value
// that is not a list gives no entries.
QList<AStat> statsFrom(const QVariant& list)
{
    QList<AStat> out;
    for (const QVariant& v : list.toList()) {
        const QVariantMap m = v.toMap();
        AStat a;
        a.name = m.value(QStringLiteral("name")).toString();
        a.count = m.value(QStringLiteral("count")).toLongLong();
        a.size = m.value(QStringLiteral("size")).toLongLong();
        out << a;
    }
    return out;
}

// No value means that there is no summary yet, which is different from a summary full of zeros: a
// map with missing keys still yields a record, with 0 for each missing number.
std::optional<CleanupData> dataFrom(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    const QVariantMap m = v.toMap();
    CleanupData d;
    d.freeBytes = m.value(QStringLiteral("freeBytes")).toLongLong();
    d.totalBytes = m.value(QStringLiteral("totalBytes")).toLongLong();
    d.indexedBytes = m.value(QStringLiteral("indexedBytes")).toLongLong();
    d.byType = statsFrom(m.value(QStringLiteral("byType")));
    return d;
}

// Fills only what the titles need; healthTiles and healthTypeRows add the figures they use.
LibraryHealth::Inputs inputs(const QVariant& scope, const QString& scopeName)
{
    LibraryHealth::Inputs in;
    in.scope = optText(scope);
    in.scopeName = scopeName;
    return in;
}

} // namespace

// Exposed as a constant property, so QML reads it once and is not told of changes.
int LibraryScreenTexts::shownSets() const { return DuplicatesView::kShownSets; }

QString LibraryScreenTexts::bytes(qint64 n) const { return DuplicatesView::bytes(n); }

// Unlike its neighbours, this goes straight to the shared date formatting and not through
// DuplicatesView.
QString LibraryScreenTexts::fileDate(double secondsSince1970) const { return fileDateText(secondsSince1970); }

QString LibraryScreenTexts::setsTitle(qint64 sets) const { return DuplicatesView::setsTitle(sets); }

QString LibraryScreenTexts::reclaimableRun(qint64 n) const { return DuplicatesView::reclaimableRun(n); }

QString LibraryScreenTexts::recoverableRun(qint64 n) const { return DuplicatesView::recoverableRun(n); }

QVariantMap LibraryScreenTexts::exactCard(qint64 sets, bool scanning, const QVariant& status) const
{
    // A null status reaches the card as no status rather than as an empty text.
    const DuplicatesView::ExactCard c = DuplicatesView::exactCard(sets, scanning, optText(status));
    // These keys are the contract with QML: renaming one here leaves the binding that reads it
    // undefined, without a compile error.
    return {{"summary", c.summary},     {"leftText", c.leftText},   {"scanning", c.scanning},
            {"scanningText", c.scanningText}, {"removeAll", c.removeAll}, {"scanTitle", c.scanTitle},
            {"scanGhost", c.scanGhost}};
}

QString LibraryScreenTexts::exactNote(qint64 sets) const { return DuplicatesView::exactNote(sets); }

QString LibraryScreenTexts::exactRowLine(qint64 copies, qint64 size) const
{
    return DuplicatesView::exactRowLine(copies, size);
}

QString LibraryScreenTexts::removeTitle(qint64 copies) const { return DuplicatesView::removeTitle(copies); }

QVariantMap LibraryScreenTexts::similarCard(qint64 sets, bool scanning, bool scanned, qint64 extraCopies) const
{
    using Left = DuplicatesView::SimilarCard::Left;
    const DuplicatesView::SimilarCard c = DuplicatesView::similarCard(sets, scanning, scanned, extraCopies);
    // The enum crosses to QML as a word. Any state other than the two tested here is passed on as
    // "description", so a new one needs its own branch.
    const QString left = c.left == Left::summary        ? QStringLiteral("summary")
                         : c.left == Left::nothingFound ? QStringLiteral("nothingFound")
                                                        : QStringLiteral("description");
    return {{"left", left}, {"extraText", c.extraText}, {"scanning", c.scanning}, {"scanTitle", c.scanTitle}};
}

QString LibraryScreenTexts::similarNote(qint64 sets) const { return DuplicatesView::similarNote(sets); }

QString LibraryScreenTexts::copiesText(qint64 files) const { return DuplicatesView::copiesText(files); }

// Both sets of figures are handed over whatever the scope; LibraryHealth::tiles then reads the
// folder's counts or the summary.
QVariantList LibraryScreenTexts::healthTiles(const QVariant& scope, const QString& scopeName, qint64 files,
                                             qint64 bytes, const QVariant& data, qint64 totalIndexed,
                                             const QVariant& reclaimable) const
{
    LibraryHealth::Inputs in = inputs(scope, scopeName);
    in.libraryFiles = files;
    in.libraryBytes = bytes;
    in.data = dataFrom(data);
    in.totalIndexed = totalIndexed;
    // Left unset when null, so that the tile shows a dash; a 0 passed in is a real estimate and is
    // formatted as one.
    if (!reclaimable.isNull() && reclaimable.isValid())
        in.reclaimable = reclaimable.toLongLong();
    QVariantList out;
    for (const LibraryHealth::Tile& t : LibraryHealth::tiles(in))
        out << QVariantMap{{"key", t.key}, {"value", t.value}, {"note", t.note}};
    return out;
}

QString LibraryScreenTexts::healthTitle(const QVariant& scope, const QString& scopeName) const
{
    return LibraryHealth::title(inputs(scope, scopeName));
}

// The subtitle depends only on whether there is a scope, so the folder's name is left empty.
QString LibraryScreenTexts::healthSubtitle(const QVariant& scope) const
{
    return LibraryHealth::subtitle(inputs(scope, QString()));
}

QString LibraryScreenTexts::reclaimTitle(const QVariant& scope, const QString& scopeName) const
{
    return LibraryHealth::reclaimTitle(inputs(scope, scopeName));
}

// Takes both the folder's types and the summary, and the scope decides which of them is used. With
// no scope and no summary the result is an empty list.
QVariantList LibraryScreenTexts::healthTypeRows(const QVariant& scope, const QVariant& scopedTypes,
                                                const QVariant& data) const
{
    LibraryHealth::Inputs in = inputs(scope, QString());
    in.data = dataFrom(data);
    QVariantList out;
    // The fraction goes out as a number from 0 to 1 for the width of a bar, while size and count
    // are already formatted text.
    for (const LibraryHealth::TypeRow& r : LibraryHealth::typeRows(LibraryHealth::byType(in, statsFrom(scopedTypes))))
        out << QVariantMap{{"name", r.name}, {"fraction", r.fraction}, {"bytes", r.bytes}, {"count", r.count}};
    return out;
}
