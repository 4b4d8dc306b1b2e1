// What the other features read of the Find screen: its search text, type
// group, scope folder and source, its results as shown and their order, and
// its ticked results, which they may untick once they acted on them. FindState is the one implementation;
// features that the Find screen's folder depends on take this instead.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>

#include <optional>

class FindScreenQuery {
public:
    virtual const QString& searchText() const = 0;
    virtual const std::optional<QString>& typeFilter() const = 0;
    virtual const std::optional<QString>& scopeRootPath() const = 0;
    virtual const std::optional<QString>& sourceScope() const = 0;
    virtual const QList<ScannedFile>& displayResults() const = 0;
    // The results' order as SQL ("file.modified DESC").
    virtual QString orderSQL() const = 0;
    virtual QList<ScannedFile> searchSelectedFiles() const = 0;
    virtual void clearSearchSelection() = 0;

protected:
    ~FindScreenQuery() = default;
};
