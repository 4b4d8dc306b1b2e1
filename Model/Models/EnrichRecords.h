// Enrichment requests, their per-file results and the feature switches.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// A queued request to make files searchable. Identity and equality: `id` only.
struct EnrichJob {
    // `failed`: the job could not read its files from the index; `message` says why.
    enum class Status { queued, running, done, cancelled, failed };
    QUuid id = QUuid::createUuid();
    QString label;
    QString detail;
    QStringList terms;
    std::optional<QString> group;
    std::optional<QString> scope;
    std::optional<QStringList> exts;
    std::optional<QList<ScannedFile>> files;
    bool allTypes = false;
    qint64 total = 0;
    qint64 done = 0;
    Status status = Status::queued;
    QString message;

    friend bool operator==(const EnrichJob& a, const EnrichJob& b) { return a.id == b.id; }
};

// What one enrichment produced for one file. Identity: random `id`.
struct EnrichResult {
    enum class State { done, running, queued };
    QUuid id = QUuid::createUuid();
    ScannedFile file;
    QString preview;
    bool extractable = false;
    QStringList tags;
    QStringList entities;
    QString method; // e.g. "AI summary"
    bool embedded = false;
    QString summary;
    State state = State::queued;
};

// One switchable row of the enrichment features list. Identity: random `id`.
struct ExtractOption {
    QUuid id = QUuid::createUuid();
    QString title;
    QString meta;
    QString metaHighlight;
    bool on = false;
};
