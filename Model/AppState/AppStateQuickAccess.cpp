// Quick access from the palette and the tray panel: the palette's keys, what
// choosing a row does, the row texts both lists show, and the panel's rows.
#include "Model/AppState/AppState.h"

#include "Platform/Desktop/FileOpener.h"

#include <QFileInfo>

namespace {

// The query's first word: split at spaces, empty pieces dropped.
QString firstWord(const QString& query)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

} // namespace

ScannedFile AppState::fileFromQml(const QVariantMap& file)
{
    ScannedFile f;
    f.id = file.value(QStringLiteral("id")).toLongLong();
    f.name = file.value(QStringLiteral("name")).toString();
    f.path = file.value(QStringLiteral("path")).toString();
    f.ext = file.value(QStringLiteral("ext")).toString();
    const QVariant group = file.value(QStringLiteral("group"));
    if (group.isValid() && !group.isNull())
        f.group = group.toString();
    f.size = file.value(QStringLiteral("size")).toLongLong();
    f.modified = file.value(QStringLiteral("modified")).toDouble();
    f.isPackage = file.value(QStringLiteral("isPackage")).toBool();
    f.isDir = file.value(QStringLiteral("isDir")).toBool();
    f.accessed = file.value(QStringLiteral("accessed")).toDouble();
    return f;
}

bool AppState::paletteKey(int key, int modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const std::optional<ScannedFile> file = palettePick()) {
            PaletteActivation mode = PaletteActivation::open;
            if (modifiers & Qt::ControlModifier)
                mode = PaletteActivation::showInApp;
            else if (modifiers & Qt::AltModifier)
                mode = PaletteActivation::revealInFiles;
            paletteActivate(*file, mode);
        }
        return true;
    case Qt::Key_Escape:
        setPaletteOpen(false);
        return true;
    case Qt::Key_Down:
        paletteMove(1);
        return true;
    case Qt::Key_Up:
        paletteMove(-1);
        return true;
    default:
        return false;
    }
}

void AppState::paletteClick(int index, int modifiers)
{
    if (index < 0 || index >= paletteFlat().size())
        return;
    setPaletteSelection(index);
    const ScannedFile file = paletteFlat().at(index);
    paletteActivate(file, (modifiers & Qt::ControlModifier) ? PaletteActivation::showInApp : PaletteActivation::open);
}

void AppState::paletteActivate(const ScannedFile& file, PaletteActivation mode)
{
    switch (mode) {
    case PaletteActivation::open:
        open(file);
        setPaletteOpen(false);
        break;
    case PaletteActivation::revealInFiles:
        if (revealInFiles)
            revealInFiles(file.path);
        else
            FileOpener::reveal(file.path);
        setPaletteOpen(false);
        break;
    case PaletteActivation::showInApp:
        revealInKorvane(file);
        emit activateRequested();
        break;
    }
}

QStringList AppState::highlightRuns(const QString& name, const QString& query)
{
    const QString term = firstWord(query);
    const qsizetype at = term.isEmpty() ? -1 : name.indexOf(term, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {name, QString(), QString()};
    return {name.left(at), name.mid(at, term.size()), name.mid(at + term.size())};
}

QString AppState::folderLine(const QString& path) const
{
    return abbreviate(QFileInfo(path).path());
}

QString AppState::paletteKind(const ScannedFile& file)
{
    if (file.group)
        return *file.group;
    return file.isPackage ? QStringLiteral("Package") : QStringLiteral("File");
}

QString AppState::paletteKind(const QVariantMap& file) const { return paletteKind(fileFromQml(file)); }

void AppState::quickOpen(const QVariantMap& file, int modifiers)
{
    if (modifiers & Qt::ControlModifier)
        quickShowInApp(file);
    else
        open(file);
}

void AppState::quickShowInApp(const QVariantMap& file)
{
    revealInKorvane(fileFromQml(file));
    emit activateRequested();
}

QVariantList AppState::quickSearchRows(const QString& text, int limit)
{
    QVariantList rows;
    for (const ScannedFile& f : quickSearch(text, limit))
        rows << toQml(f);
    return rows;
}
