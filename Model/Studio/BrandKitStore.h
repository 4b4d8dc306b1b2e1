// Brand kits: the style guide of one brand, imported once from a stylesheet,
// an HTML style guide or a zipped design-system export, and then offered to
// the document studio. Every kit is one folder below the brand-kits folder
// (<data folder>/brandkits/<UUID>/), and that folder is the whole store:
//
//   manifest.json  {name, colors, fonts, assets, createdAt}, pretty-printed
//   style.css      the kit's stylesheet
//   digest.css     the distilled style digest, a cache rebuilt from style.css
//                  whenever it is missing or empty
//   source.html    the page of a single-HTML import
//   notes.md       the README of a zip import (its first 12000 characters)
//   assets/        logo images copied out of a zip import
//
// The operations keep no state and are called one at a time. Failed imports
// and loads give no kit; every other write failure is ignored, except that a
// kit's removal says why it did not happen.
//
// The three text operations (distillDigest, extractColors, extractFonts) turn
// a stylesheet into brand tokens; they touch no files and cannot fail.
// Character counts and prefixes here count user-perceived characters
// (extended grapheme clusters).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct BrandKit {
    QString id; // the folder's name: an upper-case UUID made at import
    QString name;
    QStringList colors; // "#RRGGBB", most used first
    QStringList fonts;  // family names in order of first appearance
    QString css;
    QString digest;
    bool hasSourceHTML = false;
    QStringList assets; // "assets/<file name>", relative to `folder`
    QString notes;
    QString folder; // absolute path of the kit's folder

    bool operator==(const BrandKit&) const = default;
};

namespace BrandKitStore {

// ---- Style digest and brand tokens (pure text) ----

// A compact digest of the stylesheet: its custom properties, its rules for
// plain elements and its most used class rules, bounded in size.
QString distillDigest(const QString& css);
// At most 8 brand colours as "#RRGGBB", most used first (white and black only
// when nothing else is there).
QStringList extractColors(const QString& css);
// At most 5 font family names as written (quotes removed), generic families
// left out.
QStringList extractFonts(const QString& css);

// One rule of a stylesheet: its selector (trimmed) and its body (between the
// braces, untrimmed). At-rule blocks are skipped, except @media and @supports,
// whose rules are taken in place.
struct Rule {
    QString selector;
    QString body;
};
QList<Rule> parseRules(const QString& css);

// The number of user-perceived characters of `text`, and its first `count`.
qsizetype characterCount(const QString& text);
QString leadingCharacters(const QString& text, qsizetype count);

// ---- The store ----

// The caps on what a zipped style guide may unpack to.
struct ZipLimits {
    qsizetype maxEntries = 20000;
    qint64 maxTotalBytes = qint64(1) << 30; // 1 GiB written at most
};

// <data folder>/brandkits (created when missing).
QString defaultRoot();

// Every kit below `root`, sorted by name (case-insensitive, the user's
// locale). An unreadable folder lists nothing.
QList<BrandKit> list(const QString& root);

// Imports `file` into a new kit folder below `root`: ".zip" as a zipped
// export, ".html"/".htm" as an HTML style guide, anything else as a
// stylesheet. No kit when nothing usable came out of it.
std::optional<BrandKit> importKit(const QString& file, const QString& root, const ZipLimits& limits = {});

// Gives the kit a new display name (trimmed; an empty one changes nothing).
// False when the manifest could not be written.
bool rename(const BrandKit& kit, const QString& newName);

// Moves the kit's folder to the Trash. Empty on success, else why not.
QString moveToTrash(const BrandKit& kit);

// The stylesheet text an HTML page carries: its <style> blocks, else a note
// and the first 20000 characters of the page.
QString extractCSS(const QString& html);

// ---- Inside the store (open for tests) ----

// One kit folder, or none when it has no manifest with a text "name".
std::optional<BrandKit> load(const QString& folder);
// digest.css of the folder, else the digest of `css`, written back.
QString cachedDigest(const QString& folder, const QString& css);
// Writes the kit's manifest (atomically) with "createdAt" set to now.
bool writeManifest(const BrandKit& kit);
// The kit's display name from an imported file's name:
// "Brand_Guide-final (3).css" → "Brand Guide final".
QString displayName(const QString& fileName);

} // namespace BrandKitStore
