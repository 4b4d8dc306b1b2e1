// The stock tool tips (every control's `ToolTip`) drawn in the scheme the
// window is in. Every control's tip is one shared `ToolTip` of its engine,
// made at the first showing and kept hidden between showings; its style
// paints it in its palette's tool tip colours, which are the desktop's
// light ones in a dark window too.
#pragma once

class QQmlEngine;

namespace ToolTipsFollowScheme {

// From here on, the shared tip of `engine` takes the scheme's raised surface
// and text colours as it is made and at every change of the scheme.
void watch(QQmlEngine& engine);

} // namespace ToolTipsFollowScheme
