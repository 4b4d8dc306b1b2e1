// What the Insights screen says and lists, worked out from the state: the
// scope line, the engine chips, badge and notices, the question field's
// placeholder and whether a question may go, the sidebar's selection bar,
// its filtered list of shared files and the type chips. Plain functions over
// plain values, so the screen only places what they give.
#pragma once

#include "Model/Models/RowListModel.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace InsightsPresentation {

using ChatEngine = AppStateTypes::ChatEngine;

// The rows of the shared list shown at most; the rest is reached by filtering.
inline constexpr int sharedRowCap = 800;
// The pause after the last keystroke or chip before the index is searched.
inline constexpr int searchPauseMs = 250;

// The line under the screen's title: the picks, else the shared files, else
// the AI-ready files (always plural), else the hint to enrich some.
QString scopeLine(qint64 picked, qint64 shared, qint64 analyzed);
// The sidebar's selection bar.
QString selectionText(qint64 picked, qint64 shared);
// The question field's placeholder.
QString questionPlaceholder(qint64 picked);

// The host of the cloud endpoint; the whole base URL when it has none.
QString cloudHost(const QString& baseURL);

struct EngineMeta {
    QString title;
    QString icon;
    QString help;
};
// `modelName` is the stored cloud model name, `host` the cloud host.
EngineMeta engineMeta(ChatEngine engine, const QString& modelName, const QString& host);

struct Badge {
    QString text;
    QString tint; // a palette token name
    bool filled = false;
};
// The pill naming the first usable engine (none: nothing is set up).
Badge engineBadge(std::optional<ChatEngine> firstUsable, const QString& modelName);

// Where answers come from: this computer, the cloud host or the agent tool.
// An agent tool's name: "Claude Code", "Codex CLI", "Cursor CLI"; empty
// for the other engines.
QString agentTitle(ChatEngine engine);
QString answerSource(ChatEngine engine, const QString& host);
// The empty conversation's subtitle, the working line and the notice under
// the question field (empty for the on-device engine).
QString emptySubtitle(ChatEngine engine, const QString& source);
QString workingText(ChatEngine engine, const QString& source);
QString engineNotice(ChatEngine engine, const QString& source);

// `text` without the spaces and tabs at its ends (line breaks stay).
QString trimSpacesAndTabs(const QString& text);
// A question may not go while it is blank, an answer is under way or no
// engine can answer.
bool sendDisabled(const QString& draft, bool thinking, bool setUp);

struct Filtered {
    QList<ScannedFile> rows; // at most `sharedRowCap`
    bool capped = false;     // more files matched than are listed
};
// The shared files whose name holds the filter (trimmed of spaces and tabs;
// any case), in their order.
Filtered filterShared(const QList<ScannedFile>& files, const QString& filter);

// The Find files pane's text when a search found nothing.
QString noMatchText(const QString& group);
// The folder that holds `path`.
QString folderOf(const QString& path);

} // namespace InsightsPresentation

// A row of chips: the engine picker and the type strip.
struct InsightsChip {
    QString key;   // what a click chooses (empty: "All")
    QString title;
    QString icon;
    QString help;
    QColor light;  // the dot's colour in each scheme (invalid: no dot)
    QColor dark;
    bool on = false;
    bool operator==(const InsightsChip&) const = default;
};

class InsightsChipModel : public RowListModel<InsightsChip> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chip rows belong to the Insights screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, IconRole, HelpRole, LightRole, DarkRole, OnRole, HasDotRole };

    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setChips(const QList<InsightsChip>& chips);

Q_SIGNALS:
    void countChanged();
};
