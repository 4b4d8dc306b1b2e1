// The enrichment lists a screen shows: the job queue (one row per request to
// make files searchable, with its progress) and the results feed (one row per
// file just made searchable, newest first). The enrichment state owns one of
// each and refills it whenever its list changes; a job whose progress moves
// changes only its own row.
#pragma once

#include "Model/Models/EnrichRecords.h"
#include "Model/Models/Published.h"
#include "Model/Models/RowListModel.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The records as QML objects (the roles below carry the same fields).
QVariant toQml(const ExtractOption& v);
QVariant toQml(const EnrichJob& v);
QVariant toQml(const EnrichResult& v);

class EnrichJobModel : public RowListModel<EnrichJob> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The job queue belongs to the enrichment state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        LabelRole,
        DetailRole,
        StatusRole, // "queued", "running", "done", "cancelled", "failed"
        TotalRole,
        DoneRole,
        ProgressRole, // done / total, 0 to 1
        MessageRole,
        ScopeRole,
        JobRole, // the whole job as one object
    };
    Q_ENUM(Role)

    explicit EnrichJobModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    // Shows `jobs`: the same jobs in the same order change only the rows
    // whose values moved; anything else resets the list.
    void setJobs(const QList<EnrichJob>& jobs);
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();
};

class EnrichResultModel : public RowListModel<EnrichResult> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The results feed belongs to the enrichment state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        FileRole, // the file as one object
        NameRole,
        PathRole,
        PreviewRole,
        MethodRole,
        SummaryRole,
        TagsRole,
        EntitiesRole,
        EmbeddedRole,
        ExtractableRole,
        StateRole, // "done", "running", "queued"
        BodyRole,       // body(): the row's text
        BodyIsNoteRole, // the body is a note about the file, not its text
        ChipsRole,      // chips()
    };
    Q_ENUM(Role)

    explicit EnrichResultModel(QObject* parent = nullptr);

    // What a feed row says under the name: the summary, else the first text,
    // else a note on why there is none yet (the kind can be read: not read
    // yet; it cannot: only its details were recorded).
    static QString body(const EnrichResult& r);
    static bool bodyIsNote(const EnrichResult& r);
    // The row's chips: its tags, then its entities, at most six.
    static QStringList chips(const EnrichResult& r);
    static constexpr int maxChips = 6;
    // The feed's button under the rows while `shown` < `count` ("Show more
    // (15 older)"), else empty; and its caption ("Showing the most recent 10
    // of 25."). Counts with digit grouping.
    Q_INVOKABLE static QString moreText(qint64 count, qint64 shown);
    Q_INVOKABLE static QString shownCaption(qint64 count, qint64 shown);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    void setResults(const QList<EnrichResult>& results);
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();
};
