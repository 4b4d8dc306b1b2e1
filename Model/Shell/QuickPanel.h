// The tray panel's quick search (one per showing of the panel): the query,
// the rows the palette's quick search delivers for it (searched on the pool;
// a query typed since drops an older search's rows), the staggered reveal of
// those rows 24 ms apart, the row under the pointer, and what Return, a click
// and "Open in Korvane" do. TrayPanel.qml draws it.
#pragma once

#include "Model/Models/FileRowModel.h"
#include "Model/Search/LatestRun.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppState;
class TimerSource;

class QuickPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tray panel's search belongs to the tray")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(FileRowModel* results READ results CONSTANT)
    Q_PROPERTY(int revealedCount READ revealedCount NOTIFY revealedCountChanged)
    Q_PROPERTY(QVariant hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
public:
    static constexpr int fileLimit = 24;
    static constexpr int revealStepMs = 24;

    QuickPanel(AppState& state, std::shared_ptr<TimerSource> timers, QObject* parent = nullptr);
    ~QuickPanel() override;

    QString text() const { return m_text; }
    // A new query: cancels the running reveal, clears the hover and starts a
    // search; its rows replace the shown ones when they arrive. A blank query
    // clears the rows at once.
    void setText(const QString& text);
    FileRowModel* results() const { return m_results; }
    int revealedCount() const { return m_revealed; }
    // The id of the row under the pointer; null when none.
    QVariant hovered() const { return m_hovered; }
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

    // Row `row` is highlighted when the pointer rests on it, or when the
    // pointer rests on no row and it is the first.
    Q_INVOKABLE bool isHighlighted(int row) const;
    Q_INVOKABLE void hover(int row, bool entered);
    // Return in the field: opens the first row (whatever is highlighted) and
    // closes; nothing with no rows.
    Q_INVOKABLE void openTop();
    // A click on a row: Ctrl-click shows it in Korvane, else it opens; then
    // the panel closes.
    Q_INVOKABLE void click(int row, int modifiers);
    // The reveal button of the highlighted row.
    Q_INVOKABLE void showInApp(int row);
    // Ctrl+Return / "Open in Korvane": the query goes to Find.
    Q_INVOKABLE void openInKorvane();
    // Stops the reveal (the panel is going away).
    Q_INVOKABLE void cancelReveal();

signals:
    void textChanged();
    // The rows of the newest query arrived (and replaced the shown ones).
    void resultsChanged();
    void revealedCountChanged();
    void hoveredChanged();
    void reduceMotionChanged();
    // Hide the panel.
    void closeRequested();
    // Hide the panel and bring the main window forward at Find.
    void openAppRequested();

private:
    void showRows(const QList<ScannedFile>& rows);
    void revealNext(quint64 generation);
    void setRevealed(int n);
    const ScannedFile* rowAt(int row) const;

    QPointer<AppState> m_state;
    std::shared_ptr<TimerSource> m_timers;
    QString m_text;
    FileRowModel* m_results;
    LatestRun m_search;
    int m_revealed = 0;
    QVariant m_hovered;
    bool m_reduceMotion = false;
    quint64 m_generation = 0;
};
