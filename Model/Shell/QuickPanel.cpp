/*
 * Runs the tray panel's search and reveals its rows one after another. setText() starts a search
 * through the palette, whose rows come back to showRows(); that fills the model and lets
 * revealNext() raise the revealed count through a chain of timers. Both setText() and showRows()
 * raise m_generation, which ends a chain begun earlier. The row actions find their row through
 * rowAt(), do nothing for a bad index or once the app state is gone, and ask by signal for the
 * panel to close.
 */
#include "Model/Shell/QuickPanel.h"

#include "Model/AppState/AppState.h"
#include "Platform/TimerSource.h"

QuickPanel::QuickPanel(AppState& state, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), m_state(&state), m_timers(timers ? std::move(timers) : std::make_shared<TimerSource>()),
      m_results(new FileRowModel(this))
{
}

QuickPanel::~QuickPanel() = default;

void QuickPanel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();

    cancelReveal();
    if (!m_hovered.isNull()) {
        m_hovered = QVariant();
        emit hoveredChanged();
    }
    if (text.trimmed().isEmpty() || !m_state) {
        // A search still running must not bring its rows back after the list is emptied.
        m_search.invalidate();
        showRows({});
        return;
    }
    m_state->palette()->quickSearch(m_search, this, text, fileLimit,
                                    [this](const QList<ScannedFile>& rows) { showRows(rows); });
}

void QuickPanel::showRows(const QList<ScannedFile>& rows)
{
    cancelReveal();
    m_results->setFiles(rows);
    if (m_reduceMotion) {
        emit resultsChanged();
        setRevealed(int(rows.size()));
        return;
    }
    // Every row starts hidden and is revealed in turn.
    setRevealed(0);
    emit resultsChanged();
    if (!rows.isEmpty())
        revealNext(m_generation);
}

void QuickPanel::revealNext(quint64 generation)
{
    // Each step sets up the next, so three rows appear after about 0, 24 and 48 ms.
    const int next = m_revealed + 1;
    // The first row appears on the next turn, the others 24 ms apart.
    m_timers->singleShot(m_revealed == 0 ? 0 : revealStepMs, this, [this, generation, next] {
        // cancelReveal() stops no timer; one already set finds a newer generation here and ends
        // its chain.
        if (generation != m_generation)
            return;
        setRevealed(next);
        if (next < m_results->count())
            revealNext(generation);
    });
}

void QuickPanel::cancelReveal() { ++m_generation; }

void QuickPanel::setRevealed(int n)
{
    if (n == m_revealed)
        return;
    m_revealed = n;
    emit revealedCountChanged();
}

void QuickPanel::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
}

const ScannedFile* QuickPanel::rowAt(int row) const
{
    if (row < 0 || row >= m_results->count())
        return nullptr;
    // Points into the model's list, so it must not be kept past the next setFiles().
    return &m_results->files().at(row);
}

bool QuickPanel::isHighlighted(int row) const
{
    const ScannedFile* file = rowAt(row);
    if (!file)
        return false;
    if (m_hovered.isNull())
        return row == 0;
    return QVariant(file->id) == m_hovered;
}

void QuickPanel::hover(int row, bool entered)
{
    const ScannedFile* file = rowAt(row);
    if (!file)
        return;
    const QVariant id(file->id);
    if (entered) {
        m_hovered = id;
    } else if (m_hovered == id) {
        m_hovered = QVariant();
    } else {
        // Entering the next row may be reported before leaving the last one. The id then no longer
        // matches, and the late leave must not clear the new hover.
        return;
    }
    emit hoveredChanged();
}

void QuickPanel::openTop()
{
    const ScannedFile* top = rowAt(0);
    if (!top || !m_state)
        return;
    m_state->fileActions()->open(*top);
    emit closeRequested();
}

void QuickPanel::click(int row, int modifiers)
{
    const ScannedFile* file = rowAt(row);
    if (!file || !m_state)
        return;
    m_state->palette()->quickOpen(*file, modifiers);
    emit closeRequested();
}

void QuickPanel::showInApp(int row)
{
    const ScannedFile* file = rowAt(row);
    if (!file || !m_state)
        return;
    m_state->palette()->quickShowInApp(*file);
    emit closeRequested();
}

void QuickPanel::openInKorvane()
{
    if (!m_state)
        return;
    // submitSearch() is given no query, so the text has to be set first.
    m_state->find()->setSearchText(m_text);
    m_state->find()->submitSearch();
    emit openAppRequested();
}
