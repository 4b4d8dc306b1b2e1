// The row ids of the files shared with outside assistants. AccessState holds
// the set; features that the access folder depends on read it through this.
#pragma once

#include <QSet>

class SharedFileSet {
public:
    virtual const QSet<qint64>& nominated() const = 0;

protected:
    ~SharedFileSet() = default;
};
