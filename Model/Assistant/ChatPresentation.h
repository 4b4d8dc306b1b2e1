// What the chat panel shows, worked out from the conversation's state: the
// input's placeholder, the on-device model's status, the interpretation line,
// the folder card, the action preview and the receipt card, the toolbar's
// selection line, refine menu and action strip, and a file list's paging
// button. The panel's QML only lays these out.
#pragma once

#include "Model/Assistant/ResultArtifacts.h"
#include "Model/Assistant/TurnPlan.h"
#include "Model/Assistant/WorkingSet.h"
#include "Model/AssistantTools/AssistantActionPlan.h"
#include "Model/AssistantTools/AssistantOperationReceipt.h"
#include "Model/Engines/LocalModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace ChatPresentation {

// A folder card lists this many rows; an action preview this many items.
inline constexpr int cardRowLimit = 12;
inline constexpr int previewLineLimit = 60;

// "Ask a question about this file…" for a chat about one file, else the
// library's "Ask anything across your files…".
QString inputPlaceholder(const QString& chatKind);

// The header's on-device status, whichever engine answers.
struct OnDeviceStatus {
    QString text;        // the state's text; the button's tooltip when it is one
    bool opensSettings;  // a button to the model's settings instead of a text
    bool available;      // the model can run (the text is then in the accent)

    bool operator==(const OnDeviceStatus&) const = default;
};
OnDeviceStatus onDeviceStatus(LocalModel::Availability availability);

// "Interpreted as " and the intent's title.
QString interpretationLine(AssistantIntent intent);

// Whether a result card of `kind` shows in the message list (folder
// summaries, rankings and type breakdowns; working sets show as their files,
// previews and receipts have cards of their own).
bool showsCard(AssistantArtifactKind kind);
// The card as the list draws it: null unless it shows; else {id, title,
// scope (null when absent), symbol, rows: the first twelve as {id, title,
// detail, path (null when absent)}, countLine}.
QVariant folderCard(const std::optional<AssistantArtifact>& artifact);
// "Showing 12 of N" when the table holds more rows than the card; else empty.
QString countLine(int totalRows);

// The action preview: "N items · <bytes>" (items also for one), the lines of
// its list (the first sixty moves as "name  →  /new/path", else the first
// sixty sources), and its confirm button ("Confirm " and the kind's title for
// a destructive kind, else "Confirm").
QString planCountText(const AssistantActionPlan& plan);
QStringList planLines(const AssistantActionPlan& plan);
QString confirmLabel(const AssistantActionPlan& plan);

// The toolbar's "N selected · <bytes>" of the files an action would take.
QString selectionLine(const std::optional<AssistantResultSet>& set);

// A file list's paging button: "+N more · Load next 120" while the list
// holds more than `limit` files; empty otherwise.
QString pagingText(int count, int limit);

// The toolbar's Refine menu, in order: a label and the request it sends; an
// empty label is a divider.
struct RefineItem {
    QString label;
    QString request;
};
const QList<RefineItem>& refineMenu();

// The toolbar's action strip, in order. `action` is "summarize", "compare",
// an action kind's raw name, or "share:" and the outside assistant's name.
struct StripButton {
    QString title;
    QString symbol;
    QString action;
};
const QList<StripButton>& actionStrip();

} // namespace ChatPresentation
