// The index sources as the user listed them, and their replacement.
// SourcesState holds them; features the scanning folder does not know reach
// them through this.
#pragma once

#include "Model/Models/ScanRecords.h"

#include <QList>

class SourceRoots {
public:
    virtual const QList<SuggestedRoot>& roots() const = 0;
    virtual void setRoots(const QList<SuggestedRoot>& roots) = 0;

protected:
    ~SourceRoots() = default;
};
