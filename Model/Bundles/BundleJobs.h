// The file and tool work of bundles, each step blocking until done, so the
// state object runs them off the main thread: building a transfer bundle,
// exporting a migration bundle, opening a bundle someone sent, placing its
// files and reading what it would share.
//
// Staging is a fresh private folder (mode 0700) per run, removed at the end
// whatever happens. Bundles being imported are outside input: unpacked only
// through the archive engine's checked extraction, with a size cap, and their
// database read with a distrusted schema.
#pragma once

#include "Model/Bundles/BundleFormat.h"
#include "Model/Drive/Compressor.h"
#include "Model/Models/StateTypes.h"
#include "Platform/Leftovers.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace BundleJobs {

using Item = AppStateTypes::PackageItem;

// -- Building a transfer bundle

struct TransferInput {
    QList<Item> items;
    bool includeIndex = true;
    bool enrichFirst = true;
    QString destination; // the folder that receives the bundle
    QString stamp;
    QString host;
    QVariantMap settings; // BundleFormat::settingsSnapshot
    // The index slice of `paths` written to a new database file; false when it failed.
    std::function<bool(const QStringList& paths, const QString& file)> exportIndex;
    Compressor::Toolbox tools = Compressor::Toolbox::system();
    QString tempFolder; // where staging folders go; the system's temporary folder when empty
};

struct TransferProgress {
    std::function<void(qint64 processed, const QString& name)> copying; // every 10 items and after the last
    std::function<void()> exportingIndex;
    std::function<void()> compressing;
    std::function<void(double fraction)> compressFraction; // sampled every 350 ms, below 1
};

struct TransferResult {
    QString message;
    std::optional<QString> path; // the bundle, when packing succeeded
    qint64 copied = 0;
    qint64 failed = 0;
    bool includedIndex = false;
};

TransferResult buildTransfer(const TransferInput& in, const TransferProgress& progress);

// -- Exporting a migration bundle

struct MigrationInput {
    QString destination;
    QString stamp;
    QString host;
    QVariantMap settings;
    std::function<bool(const QString& file)> exportIndex; // the whole index (VACUUM INTO)
    std::function<void()> compressing;
    Compressor::Toolbox tools = Compressor::Toolbox::system();
    QString tempFolder;
};

struct MigrationResult {
    QString message;
    std::optional<QString> path;
};

MigrationResult exportMigration(const MigrationInput& in);

// -- Importing

struct OpenedBundle {
    QString error;                       // the message when the bundle cannot be used
    QString folder;                      // the bundle's entries
    std::shared_ptr<Leftovers::ScratchFolder> work; // the unpacked copy; removed with the last reference
    bool hasFiles = false;
    std::optional<QVariantMap> settings;
    QString database() const { return folder + QLatin1Char('/') + BundleFormat::kDatabase; }
};

// A ".korvane" file is unpacked into a private temporary folder; a folder
// with another extension is read where it lies and never changed.
OpenedBundle openBundle(const QString& chosen, const Compressor::Toolbox& tools, const QString& tempFolder = {});

// Copies each top-level entry of `files/` to `destination`, never over
// anything already there; returns the number of entries copied.
int placeFiles(const QString& bundleFolder, const QString& destination);

// What the bundle's index holds, read with its schema distrusted and only
// from real tables: the number of "file" rows at or below `root`, and the
// assistant shares it lists (path and whether content is allowed).
struct BundleFacts {
    bool readable = false;
    qint64 fileRows = 0;
    QList<QPair<QString, bool>> shares;
};
BundleFacts readFacts(const QString& database, const QString& root);

// The destination prefix: the folder without one trailing "/".
QString destinationPrefix(const QString& folder);

} // namespace BundleJobs
