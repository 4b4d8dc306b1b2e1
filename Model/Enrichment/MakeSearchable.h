// What the "Prep for AI" screen shows and how its controls decide: the
// overall counts and status line, the memory line, the "Do everything now"
// card, the per-source rows with their type chooser and the job queue rows.
// The rules are plain functions (MakeSearchable::); MakeSearchableView holds
// the screen's own state (open rows, picks, per-type counts), which starts
// afresh each time the screen is created, and publishes the derived texts and
// the lists as models. It reads everything else from the enrichment state.
#pragma once

#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Models/EnrichRecords.h"
#include "Model/Models/RowListModel.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace MakeSearchable {

// part ÷ whole × 100 truncated toward zero; 0 when whole is 0 or less.
int truncatedPercent(qint64 part, qint64 whole);

// The headline figures: scoped counts the focus, else the whole index.
struct Totals {
    qint64 total = 0;
    qint64 ready = 0; // never above total
    int percent = 0;
    qint64 toGo = 0; // never below 0
};
Totals totals(bool scoped, qint64 universeTotal, qint64 universeReady, qint64 totalIndexed, qint64 analyzed);

// Work has started but nothing can be counted yet.
bool warming(bool kickingOff, bool bgRunning, bool enrichRunning, qint64 ready);

// The status line under the bar, with its colour token: paused by the
// person, waiting for idle time, still to go, or warming up.
struct Line {
    QString text;
    QString tone;
    friend bool operator==(const Line&, const Line&) = default;
};
Line statusLine(bool paused, bool idleWaiting, bool warming, qint64 toGo);

// "Using 412 MB" of the application's own memory, then the caption model's
// note while it runs; empty before the first reading.
QString memoryLine(qint64 appBytes, bool captionModelLoaded);

// The "Do everything now" card: the first state that holds decides.
struct Card {
    QString subtitle;
    QString button;
    bool ghost = false;
    bool stop = false;   // the "Stop" button shows
    bool active = false; // the button pauses
    bool paused = false; // the button resumes (when not active)
    friend bool operator==(const Card&, const Card&) = default;
};
Card card(bool bgRunning, bool backgroundEnrich, bool enrichRunning, bool enrichPaused);

// The deep image-analysis row: nothing in low-memory mode, the switch from
// 16 GiB of memory, a notice below.
enum class DeepImageRow { hidden, toggle, notice };
DeepImageRow deepImageRow(bool lowMemoryMode, quint64 physicalMemory);

// One job's word, colour token and buttons.
struct JobLook {
    QString status;
    QString tone;
    bool running = false; // accent border and progress bar
    bool showMove = false;  // "Run next", "Move up", "Move down"
    bool runNextEnabled = false;
    bool moveUpEnabled = false;
    bool moveDownEnabled = false;
    bool showRemove = false;
    friend bool operator==(const JobLook&, const JobLook&) = default;
};
JobLook jobLook(EnrichJob::Status status, bool enrichPaused, bool isFirstQueued, bool isLastQueued);
// "1 job", "2 jobs", "1,234 jobs".
QString jobCount(qint64 n);

// One source's progress.
struct SourceFigures {
    qint64 total = 0;
    qint64 done = 0;
    double fraction = 0;
    int percent = 0;
    bool complete = false;
};
SourceFigures sourceFigures(qint64 count, qint64 enriched);
// The row's title: the last part of the location when the name holds "/".
QString sourceTitle(const QString& name, const QString& location);

// The type chooser's picks: no entry means every group.
using Picks = QSet<QString>;
Picks picked(const QMap<QString, Picks>& picks, const QString& location, const QStringList& groups);
Picks toggled(const Picks& current, const QString& group);
// What "Enrich selected types" asks for: the empty set (every type) when
// every group is picked, else the picks.
Picks groupsToSend(const Picks& picks, const QStringList& groups);
bool canEnrichSelected(const Picks& picks, bool complete);

} // namespace MakeSearchable

// One type group in a source's chooser.
struct TypeChip {
    QString group;
    bool picked = false;
    bool loaded = false; // its count has arrived
    qint64 count = 0;
    qint64 enriched = 0;
    int percent = 0;
    friend bool operator==(const TypeChip&, const TypeChip&) = default;
};

class TypeChipModel : public RowListModel<TypeChip> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Type chips belong to the make-searchable view")
public:
    enum Role { GroupRole = Qt::UserRole + 1, PickedRole, LoadedRole, CountRole, CountTextRole, EnrichedRole, PercentRole };
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setChips(const QList<TypeChip>& chips);
};

// One source row.
struct SourceProgressRow {
    QString id;
    QString location;
    QString title;
    bool drive = false;
    qint64 total = 0;
    qint64 done = 0;
    double fraction = 0;
    int percent = 0;
    bool complete = false;
    bool expanded = false;
    int pickedCount = 0;
    int groupCount = 0;
    bool canEnrichSelected = false;
    TypeChipModel* chips = nullptr;
    friend bool operator==(const SourceProgressRow&, const SourceProgressRow&) = default;
};

class SourceProgressModel : public RowListModel<SourceProgressRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Source rows belong to the make-searchable view")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        LocationRole,
        TitleRole,
        DriveRole,
        CountsTextRole, // "3 / 7 · 42%"
        FractionRole,
        PercentRole,
        CompleteRole,
        ExpandedRole,
        FooterTextRole, // "2 of 5 types"
        CanEnrichSelectedRole,
        ChipsRole,
    };
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setSourceRows(const QList<SourceProgressRow>& rows);
Q_SIGNALS:
    void countChanged();
};

// One job of the queue as its row draws it.
struct JobRowView {
    EnrichJob job;
    MakeSearchable::JobLook look;
    friend bool operator==(const JobRowView& a, const JobRowView& b)
    {
        return a.job.id == b.job.id && a.job.label == b.job.label && a.job.detail == b.job.detail
            && a.job.total == b.job.total && a.job.done == b.job.done && a.job.status == b.job.status
            && a.job.message == b.job.message && a.look == b.look;
    }
};

class JobRowModel : public RowListModel<JobRowView> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Job rows belong to the make-searchable view")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        LabelRole,
        DetailRole, // the job's detail, or why it failed
        StatusTextRole,
        ToneRole,
        RunningRole,
        CountTextRole, // "100 / 250", or the detail without a total
        FractionRole,
        ShowMoveRole,
        RunNextEnabledRole,
        MoveUpEnabledRole,
        MoveDownEnabledRole,
        ShowRemoveRole,
    };
    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setJobRows(const QList<JobRowView>& rows);
Q_SIGNALS:
    void countChanged();
};

class MakeSearchableView : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(EnrichmentState* enrichment READ enrichment WRITE setEnrichment NOTIFY enrichmentChanged)
    Q_PROPERTY(SourceProgressModel* sources READ sources CONSTANT)
    Q_PROPERTY(JobRowModel* jobs READ jobs CONSTANT)

    // The status card.
    Q_PROPERTY(QString readyText READ readyText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(bool warming READ warming NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY changed)
    Q_PROPERTY(QString scopeText READ scopeText NOTIFY changed)
    // The "Do everything now" card.
    Q_PROPERTY(QString cardSubtitle READ cardSubtitle NOTIFY changed)
    Q_PROPERTY(QString cardButton READ cardButton NOTIFY changed)
    Q_PROPERTY(bool cardGhost READ cardGhost NOTIFY changed)
    Q_PROPERTY(bool cardStop READ cardStop NOTIFY changed)
    // Live activity: "live" while work runs, else the number of results.
    Q_PROPERTY(QString liveCount READ liveCount NOTIFY changed)
    Q_PROPERTY(QString liveLine READ liveLine NOTIFY changed)
    Q_PROPERTY(QString liveExt READ liveExt NOTIFY changed)
    // "hidden", "toggle" or "notice".
    Q_PROPERTY(QString deepImageRow READ deepImageRow NOTIFY changed)
    // The job queue's header.
    Q_PROPERTY(QString queueCount READ queueCount NOTIFY changed)
    Q_PROPERTY(bool showQueuePause READ showQueuePause NOTIFY changed)
    Q_PROPERTY(bool showClearFinished READ showClearFinished NOTIFY changed)
    Q_PROPERTY(bool showClearQueue READ showClearQueue NOTIFY changed)

public:
    explicit MakeSearchableView(QObject* parent = nullptr);
    ~MakeSearchableView() override;

    EnrichmentState* enrichment() const { return m_enrichment; }
    void setEnrichment(EnrichmentState* enrichment);
    SourceProgressModel* sources() const { return m_sources; }
    JobRowModel* jobs() const { return m_jobs; }

    QString readyText() const { return m_readyText; }
    QString totalText() const { return m_totalText; }
    int percent() const { return m_totals.percent; }
    bool warming() const { return m_warming; }
    QString statusText() const { return m_status.text; }
    QString statusTone() const { return m_status.tone; }
    QString memoryText() const { return m_memoryText; }
    QString scopeText() const { return m_scopeText; }
    QString cardSubtitle() const { return m_card.subtitle; }
    QString cardButton() const { return m_card.button; }
    bool cardGhost() const { return m_card.ghost; }
    bool cardStop() const { return m_card.stop; }
    QString liveCount() const { return m_liveCount; }
    QString liveLine() const { return m_liveLine; }
    QString liveExt() const { return m_liveExt; }
    QString deepImageRow() const { return m_deepImageRow; }
    QString queueCount() const { return m_queueCount; }
    bool showQueuePause() const { return m_showQueuePause; }
    bool showClearFinished() const { return m_showClearFinished; }
    bool showClearQueue() const { return m_showClearQueue; }

    // The screen came into view: recount the focus and read the memory.
    Q_INVOKABLE void shown();
    // The card's button: pause, resume, or ask to make everything searchable.
    Q_INVOKABLE void pressCard();
    Q_INVOKABLE void stopEverything();
    Q_INVOKABLE void showWholeLibrary();
    Q_INVOKABLE void openFeed();
    // A source row's controls, by the source's location.
    Q_INVOKABLE void toggleExpanded(const QString& location);
    Q_INVOKABLE void pickAll(const QString& location);
    Q_INVOKABLE void pickNone(const QString& location);
    Q_INVOKABLE void toggleGroup(const QString& location, const QString& group);
    Q_INVOKABLE void enrichSelected(const QString& location);
    Q_INVOKABLE void enrichSource(const QString& location);

Q_SIGNALS:
    void enrichmentChanged();
    void changed();

private:
    Q_SLOT void refresh();
    void refreshSources();
    void refreshJobs();
    // Reads the per-type counts of a source off the UI thread.
    void loadTypeCounts(const QString& location);
    const EnrichmentState::LibrarySource* source(const QString& location) const;

    QPointer<EnrichmentState> m_enrichment;
    QList<QMetaObject::Connection> m_watch;
    EnrichmentState::LibraryFigures m_library;
    SourceProgressModel* m_sources = new SourceProgressModel(this);
    JobRowModel* m_jobs = new JobRowModel(this);

    // The screen's own state.
    QSet<QString> m_expanded;
    QMap<QString, MakeSearchable::Picks> m_picks;
    QMap<QString, QHash<QString, qint64>> m_typeCounts;
    QMap<QString, QHash<QString, qint64>> m_typeEnriched;
    // The source's files and searchable files when its type counts were
    // last asked for: an open chooser counts again once they move.
    QMap<QString, std::pair<qint64, qint64>> m_typeCountsAt;
    QMap<QString, TypeChipModel*> m_chips;

    // Derived.
    MakeSearchable::Totals m_totals;
    QString m_readyText;
    QString m_totalText;
    bool m_warming = false;
    MakeSearchable::Line m_status;
    QString m_memoryText;
    QString m_scopeText;
    MakeSearchable::Card m_card;
    QString m_liveCount;
    QString m_liveLine;
    QString m_liveExt;
    QString m_deepImageRow;
    QString m_queueCount;
    bool m_showQueuePause = false;
    bool m_showClearFinished = false;
    bool m_showClearQueue = false;
};
