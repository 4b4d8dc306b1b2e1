// The pills of work sent to the background keep to the window's bottom
// corners, 18 in from its edges, each 56 above the one below it: a folder's
// archive above a camera import on the right, the image model's download on
// the left. What rises above them (the folder tree's action bar) clears the
// taller corner's stack.
#pragma once

namespace CornerPills {

inline constexpr int kStep = 56;

// How far the archive's pill sits above the corner's first place.
int archiveLift(bool importShown);
// The height of the taller corner's stack of pills, in steps of kStep.
int stackHeight(bool archiveShown, bool importShown, bool downloadShown);

} // namespace CornerPills
