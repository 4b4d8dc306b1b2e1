// What one execution of a plan gathers while it works: the counts, the
// outputs and the moves of its receipt, and how its outputs looked.
#pragma once

#include "Model/AssistantTools/FileAssistantTools.h"

struct FileAssistantTools::Work {
    int succeeded = 0;
    int failed = 0;
    QStringList outputs;
    QList<AssistantPlannedMove> moves;
    QList<OutputStamp> stamps;
    QStringList addedShares;
    QStringList contentGrants;
    // Sources kept where they were because they changed while they were
    // copied to another file system (also counted in `failed`).
    QStringList changed;

    // Records an output and how it looks now.
    void produced(const QString& path)
    {
        outputs << path;
        if (const auto stamp = OutputStamp::of(path))
            stamps << *stamp;
    }
};
