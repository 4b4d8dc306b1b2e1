// Text equality by Unicode canonical equivalence ("é" precomposed equals
// "e" + combining accent), used by the records whose equality compares text.
#pragma once

#include <QString>

inline bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}
