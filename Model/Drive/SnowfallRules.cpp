/*
 * Derives each flake's look and timing from its index and the count, without randomness, so equal
 * counts give equal snowfalls.
 */
#include "Model/Drive/SnowfallRules.h"

#include <QVariantMap>

namespace SnowfallRules {

double flakeSize(int i)
{
    return 7 + 2 * (i % 4);
}

double flakeCentreX(int i, int count, double width)
{
    return count > 0 ? (i + 0.5) * width / count : 0;
}

int fallMs(int i)
{
    // A cycle of 5 against the sizes' 4 repeats a size and duration pair only after 20 flakes.
    return 1000 + 120 * (i % 5);
}

int delayMs(int i)
{
    return 30 * i;
}

QVariantList flakes(int count)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out.push_back(QVariantMap{{QStringLiteral("size"), flakeSize(i)},
                                  {QStringLiteral("centre"), flakeCentreX(i, count, 1.0)},
                                  {QStringLiteral("duration"), fallMs(i)},
                                  {QStringLiteral("delay"), delayMs(i)}});
    return out;
}

} // namespace SnowfallRules
