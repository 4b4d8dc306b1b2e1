// The writing model's answer, while it streams and once it is complete.
//
// While it streams, every partial answer (the whole answer so far) gives the
// progress line ("Starting to write…", "Writing… 12,480 characters",
// "Writing targeted edits… 2 ready") and, at most every 0.4 seconds, a live
// draft for the preview: the text from the first "<!doctype" or "<html",
// once it is long enough to show more than a half-written head, with the base
// stylesheet put in where the model wrote the marker. Edit-block answers move
// only the progress line.
//
// Once complete, the answer is resolved against the turn's document: edit
// blocks applied to it, a new or rewritten document, or a reply for the
// conversation.
//
// `DraftFeed` keeps the time of the last live push (its clock is injectable)
// and the running character count of the answer.
// Everything else is pure. Any thread (the studio calls it on the main one).
#pragma once

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioPageSpec.h"
#include "Model/Studio/StudioText.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace StudioDrafts {

// Thresholds, in user-perceived characters and milliseconds.
inline constexpr int kCountFrom = 200;         // the progress line counts from here
inline constexpr int kMinDraft = 300;          // a live draft is longer than this
inline constexpr int kMinBodyTail = 400;       // …and has more than this after "<body"
inline constexpr int kMinDocument = 100;       // a whole document is longer than this
inline constexpr qint64 kPushIntervalMs = 400; // live pushes are more than this apart

// The progress line of a partial answer; counts use the locale's digit
// grouping.
QString progressText(const QString& answer, const QLocale& locale = QLocale());
// The same, with the answer's length in user-perceived characters counted by
// the caller (`length` is asked only when the count is shown).
QString progressText(const QString& answer, const std::function<qsizetype()>& length, const QLocale& locale);

// The live draft of a partial answer: from the first document start to the
// end, when it is long enough to show (both size tests). Nothing otherwise.
std::optional<QString> liveDraft(const QString& answer);

// The text with the base stylesheet in place of the marker line, when it
// carries the marker; otherwise unchanged.
QString withBaseStyle(const QString& html, const BrandKit* kit, const std::optional<StudioPageSpec>& page);

// One turn's stream of partial answers.
class DraftFeed {
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit DraftFeed(Clock clock = {});

    // At the start of a turn: the last push lies in the distant past, so the
    // first draft that passes the size tests shows at once.
    void restart();

    struct Update {
        QString progress;
        std::optional<QString> liveHTML; // set when the preview gets a new draft
    };

    // What a partial answer changes. The caller ignores partials that arrive
    // after its turn ended and moves the plan checklist itself.
    Update feed(const QString& answer, const BrandKit* kit, const std::optional<StudioPageSpec>& page,
                const QLocale& locale = QLocale());

private:
    Clock m_clock;
    std::optional<qint64> m_lastPush;
    StudioText::GrowingLength m_length; // the answer only grows: count what is new
};

// The document part of an answer: trimmed, from the first "<!doctype" or
// "<html" (any case) through the end of the last "</html>", or to the end
// when there is none or it lies before the start. Nothing when the answer
// holds no document start.
std::optional<QString> extractHTMLDocument(const QString& answer);

// What a complete answer becomes.
struct Resolution {
    enum class Kind {
        Edits,       // edit blocks applied to the document: a version
        NewDocument, // a first build: a version
        Rewrite,     // a whole new document in a revision: a version
        Reply,       // text for the conversation, no version
    };
    Kind kind = Kind::Reply;
    QString html; // the version's text (versions only)
    QString text; // the version's note, or the reply
    int applied = 0;
    int failed = 0;

    bool isVersion() const { return kind != Kind::Reply; }
};

struct ResolveInput {
    QString answer;
    QString document; // the turn's document; empty for a first build
    int versionCount = 0; // versions held now; the new one is versionCount + 1
    const BrandKit* kit = nullptr;
    std::optional<StudioPageSpec> page;
};

Resolution resolve(const ResolveInput& in);

} // namespace StudioDrafts
