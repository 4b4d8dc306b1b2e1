/*
 * Presents the studio's versions as a list model, newest first. Setting a studio connects its
 * signals, copies its version texts and asks the renderer for their pictures; later changes of the
 * versions, the version on show or the notes reset the rows. Notes and the version on show are
 * read from the studio at the moment a view asks for them. A finished picture comes back as a text
 * key and refreshes just the matching rows. Show and restore only pass the request on to the
 * studio, whose signals bring the list up to date.
 */
#include "Model/Studio/StudioVersionHistory.h"

#include "Model/Studio/StudioState.h"

StudioVersionHistory::StudioVersionHistory(QObject* parent) : QAbstractListModel(parent)
{
    connect(&m_renderer, &StudioVersionThumbnails::imageReady, this, &StudioVersionHistory::pictureReady);
}

void StudioVersionHistory::setStudio(StudioState* studio)
{
    if (m_studio == studio)
        return;
    // A former studio that is still alive would otherwise go on resetting rows that now belong to
    // another studio.
    for (const auto& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_studio = studio;
    if (studio) {
        m_links << connect(studio, &StudioState::versionsChanged, this, [this] {
            reload();
            requestPictures();
        });
        // The version texts stay the same here, so the rows are reset for views to ask again, but
        // no pictures are requested.
        m_links << connect(studio, &StudioState::versionIxChanged, this, &StudioVersionHistory::reload);
        m_links << connect(studio, &StudioState::versionNotesChanged, this, &StudioVersionHistory::reload);
    }
    reload();
    requestPictures();
    Q_EMIT studioChanged();
}

void StudioVersionHistory::requestPictures()
{
    if (m_studio)
        m_renderer.request(m_studio->versions(), m_studio->documentAssetRoots());
}

void StudioVersionHistory::reload()
{
    beginResetModel();
    m_versions = m_studio ? m_studio->versions() : QStringList();
    endResetModel();
    Q_EMIT countChanged();
    Q_EMIT showingRowChanged();
}

int StudioVersionHistory::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_versions.size());
}

int StudioVersionHistory::versionAt(int row) const
{
    // The newest version has the highest index: with 5 versions, row 0 is version 4 and row 4 is
    // version 0. The row isn't checked, so row 5 would give -1.
    return int(m_versions.size()) - 1 - row;
}

int StudioVersionHistory::showingRow() const
{
    if (!m_studio || m_versions.isEmpty())
        return -1;
    const int ix = m_studio->versionIx();
    // With 5 versions, index 3 is row 1. An index outside the copied list gives -1.
    return ix >= 0 && ix < m_versions.size() ? int(m_versions.size()) - 1 - ix : -1;
}

QVariant StudioVersionHistory::data(const QModelIndex& index, int role) const
{
    // The studio can be destroyed while the copied rows remain, and the note and showing roles
    // read from it.
    if (!index.isValid() || index.row() >= m_versions.size() || !m_studio)
        return {};
    const int ix = versionAt(index.row());
    const QString number = QString::number(ix + 1);
    switch (role) {
    case VersionIxRole:
        return ix;
    case LabelRole:
        return QStringLiteral("v") + number;
    case NoteRole: {
        const QStringList notes = m_studio->versionNotes();
        // The list of notes may be shorter than the list of versions.
        return ix < notes.size() ? notes.at(ix) : QStringLiteral("Version ") + number;
    }
    case ShowingRole:
        return ix == m_studio->versionIx();
    case HasImageRole:
        return !m_renderer.image(StudioVersionThumbnails::keyOf(m_versions.at(ix))).isNull();
    case ImageRole:
        return m_renderer.image(StudioVersionThumbnails::keyOf(m_versions.at(ix)));
    case RowHelpRole:
        return QStringLiteral("Click to preview v") + number + QStringLiteral(" on the canvas");
    case RestoreHelpRole:
        return QStringLiteral("Branch from v") + number + QStringLiteral(" — it becomes the newest version");
    }
    return {};
}

QHash<int, QByteArray> StudioVersionHistory::roleNames() const
{
    return {{VersionIxRole, "versionIx"}, {LabelRole, "label"},       {NoteRole, "note"},
            {ShowingRole, "showing"},     {HasImageRole, "hasImage"}, {ImageRole, "image"},
            {RowHelpRole, "rowHelp"},     {RestoreHelpRole, "restoreHelp"}};
}

void StudioVersionHistory::pictureReady(size_t key)
{
    // The search goes on after a match, because versions with equal text share a key and each of
    // their rows needs the picture.
    for (int row = 0; row < m_versions.size(); ++row) {
        if (StudioVersionThumbnails::keyOf(m_versions.at(versionAt(row))) == key)
            Q_EMIT dataChanged(index(row), index(row), {HasImageRole, ImageRole});
    }
}

void StudioVersionHistory::show(int versionIx)
{
    if (m_studio)
        m_studio->showVersion(versionIx);
}

void StudioVersionHistory::restore(int versionIx)
{
    if (m_studio)
        m_studio->restoreVersion(versionIx);
}
