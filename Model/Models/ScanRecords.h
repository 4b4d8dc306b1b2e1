// Sources offered or chosen for scanning, and the lines a running scan shows.
#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

// A folder or drive offered or chosen as a source. Identity: random `id`.
struct SuggestedRoot {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    std::optional<QUrl> url;
    QString meta; // "added folder" or "added folder · metadata only" for added folders
    QString icon; // symbol name, "folder.fill" for an added folder
    bool selected = false;

    // The source's place: its URL's path, else its path.
    QString location() const { return url ? url->path() : path; }
};

// One source of a scan with its progress state. Identity: random `id`.
struct ScanRoot {
    enum class State { done, scanning, queued };
    QUuid id = QUuid::createUuid();
    QString name;
    QString status; // "queued", "done", ...
    State state = State::queued;
};

// A per-type count of a scan. Identity: random `id`.
struct TypeGroupCount {
    QUuid id = QUuid::createUuid();
    QString name;
    QString count; // with digit grouping, e.g. "1,234"
    QString delta; // empty when none
    QColor color;
};

// One line of a scan's recent discoveries. Identity: random `id`.
struct Discovery {
    QUuid id = QUuid::createUuid();
    QString time;  // "%02d:%02ds" since the scan started
    QString label;
    QString tag;   // e.g. "package"
};
