// The two texts the studio's writing model gets for one turn: the system text
// (what a studio document is, how to answer when creating and when revising,
// the brand and the staged images) and the request prompt (screenshots, the
// source manifest or the current document, the approach, the analysis
// results, the data conventions of agent engines and the user's request),
// plus the screenshot images that travel with the request.
//
// Everything is built from plain input structs, so the turn fills them from
// the studio state and the tests from fixtures. Texts are joined piece by
// piece with nothing in between; every separator belongs to a piece.
//
// Secrets never go out with a prompt. Material read from files (the brand's
// stylesheet, digest and guidelines, the source manifest, the analysis
// results, staged file names) passes through `withoutSecrets`, which blanks
// credential-shaped runs (API keys, bearer tokens, private key blocks,
// "access_token=…" and the like); and every value the caller names in
// `secrets` (the saved cloud key, the map token, …) is blanked wherever it
// appears in the finished texts. The current document and the user's own
// words are left as written apart from those named values, so edit blocks
// copied from the document still match it. Screenshots are sent only when the file
// really is a PNG image, so no other file's bytes can ride along.
//
// Agent command-line engines run in a read-only mode (AgentTools), so their
// data conventions ask them to read the sources for real numbers and never
// promise a shell or a folder to write figures into.
//
// Pure text work except `requestPrompt`, which reads the screenshot files; any
// thread.
#pragma once

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioPageSpec.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace StudioPrompts {

// The marker line the model writes where the base stylesheet goes; the studio
// replaces the marker with the real stylesheet.
inline constexpr char16_t kBaseMarker[] = u"/*KORVANE-BASE*/";
QString baseMarkerLine();

// Brand tokens are the digest when it has more than this many characters,
// else the start of the stylesheet.
inline constexpr int kDigestMinChars = 200;
inline constexpr int kCssTokenChars = 40000;
inline constexpr int kGuidelineChars = 6000;

// What the system text is made of.
struct SystemInput {
    bool scaffold = true; // a first build: the scaffold is injected
    std::optional<StudioPageSpec> page;
    QString docName;
    std::optional<BrandKit> brand;
    QStringList media; // project-relative paths of the staged images
    QStringList secrets; // values that must not appear in the text
};

QString systemPrompt(const SystemInput& in);

// The approach block of a first build ("" without steps).
QString approachBlock(const QStringList& plan);
// The analysis block ("" for an empty analysis text).
QString analysisBlock(const QString& analysis);

// The data conventions for agent engines: "" unless the request calls for
// data work (a data source, or an analysis word in the request, as the
// analysis stage decides). `mediaFolder` is the project's absolute media
// folder, whose staged figures the document may use.
QString dataConventions(bool dataWork, const QString& mediaFolder);

// The screenshot block for `count` attached screenshots ("" for none).
QString screenshotBlock(int count);

struct RequestInput {
    QString document; // the current document; empty for a first build
    QString request;
    QStringList screenshots; // absolute file paths, in order
    // The source manifest of the turn's sources (ScopeManifest's, cloud
    // sized); empty when the turn has no sources.
    QString sourceManifest;
    QStringList earlierRequests; // revisions only
    QString approach;            // approachBlock(), first builds only
    QString analysis;            // analysisBlock()
    QString dataConventions;     // dataConventions()
    QStringList secrets;
};

struct Request {
    QString prompt;
    QStringList images; // "data:image/png;base64,…", one per readable screenshot
};

// Reads the screenshot files.
Request requestPrompt(const RequestInput& in);

// `text` with credential-shaped runs replaced by "[redacted]".
QString withoutSecrets(const QString& text);
// `text` with every listed value (8 characters or longer) replaced by
// "[redacted]"; shorter values are too common to blank.
QString withoutKnownSecrets(const QString& text, const QStringList& secrets);

} // namespace StudioPrompts
