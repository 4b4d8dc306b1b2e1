// A file (or a folder with everything in it) that a cold-archive run did not
// put into a verified archive, with the reason; `files` is how many files it
// stands for (a folder's files, counted).
#pragma once

#include <QString>

struct GlacierLeftOut {
    QString path; // absolute
    QString reason;
    qint64 files = 1;
    friend bool operator==(const GlacierLeftOut&, const GlacierLeftOut&) = default;
};
