// A scan that takes text recognition many seconds: a tall page of small
// lines, within the pixel limit, for the tests of slow calls.
#pragma once

#include "tests/support/MediaFixtures.h"

#include <QImage>
#include <QStringList>

inline QByteArray slowScanPng()
{
    QStringList lines;
    for (int i = 0; i < 140; ++i)
        lines << QStringLiteral("Line %1 of a long scan: the quick brown fox jumps over the lazy dog").arg(i);
    return MediaFixtures::encode(MediaFixtures::renderedText(lines, 2600), "PNG");
}
