// The file assistant's structured file filter and its sort: the request parser
// fills it, and the index store's assistant search turns it into one query.
// A plain value record; callers overwrite single fields after parsing.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Order of an assistant search. Raw values are the case names.
enum class AssistantSearchSort {
    newest,    // most recently modified first
    oldest,    // least recently modified first
    largest,   // largest first
    smallest,  // smallest first
    name,      // by file name ignoring case
    leastUsed, // by last-opened time (modified time where none is recorded), oldest first
};

// Every field starts at its default, so a caller names only the fields it sets.
struct AssistantSearchFilters {
    QString keywords{};                          // lower-case words; every one must occur; empty: no condition
    std::optional<QString> group{};              // exact type group
    QStringList extensions{};                    // lower-case, without the dot; empty: any
    std::optional<QString> sourcePrefix{};       // folder whose files qualify at any depth; empty counts as none
    std::optional<QDateTime> modifiedAfter{};    // at or after
    std::optional<QDateTime> modifiedBefore{};   // strictly before
    std::optional<QDateTime> accessedAfter{};
    std::optional<QDateTime> accessedBefore{};
    std::optional<QDateTime> photoTakenAfter{};  // either bound needs photo metadata
    std::optional<QDateTime> photoTakenBefore{};
    QStringList places{};                        // any one must occur in the photo's place name
    std::optional<qint64> minBytes{};            // inclusive
    std::optional<qint64> maxBytes{};            // inclusive
    bool probableDuplicatesOnly = false;         // another file has the same size and name ignoring case
    AssistantSearchSort sort = AssistantSearchSort::newest;

    bool operator==(const AssistantSearchFilters&) const = default;
};
