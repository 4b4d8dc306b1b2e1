// The one-off snowfall laid over a row: `flakes` snowflakes spread evenly
// across the width, each falling once from 12 points above the area to 12
// points below it and fading out on the way, a little later and a little
// slower than its left neighbour.
#pragma once

#include <QVariantList>

namespace SnowfallRules {

// How far above the top a flake starts and below the bottom it ends.
constexpr double overshoot = 12;

// Flake `i` of `count`: its size in points (7, 9, 11, 13, 7, …).
double flakeSize(int i);
// Its centre across a width of `width` points: (i + 0.5) × width ÷ count.
double flakeCentreX(int i, int count, double width);
// How long its fall lasts (1000, 1120, …, 1480, 1000, … ms) and how long after
// the start it begins (30 ms × i).
int fallMs(int i);
int delayMs(int i);

// The flakes as values for the view: [{size, centre (fraction of the width),
// duration, delay}]; none for a count of 0 or less.
QVariantList flakes(int count);

} // namespace SnowfallRules
