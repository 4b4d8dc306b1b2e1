// A progress bar is heard with how far it has got: a screen reader says its
// value (from its `from` to its `to`), follows it as it moves, and hears one
// that cannot tell how far it is (`indeterminate`) as busy.
//
// Qt 6.4's accessibility of Qt Quick gives an item with the progress bar role
// no value at all, the stock ProgressBar's included: a screen reader heard
// "progress bar" and nothing of the work it stands for. The interface of
// every progress bar made on Qt Quick's ProgressBar template (the stock one,
// the Theme's ProgressTrack and its indeterminate strips) is Qt Quick's own
// with the value added, read only and kept within `from` and `to`, and the
// busy and indeterminate states while `indeterminate` is true (then without
// a value); a change of either is told as it happens. A plain item given
// the progress bar role in QML stays without a value: draw bars on the
// template.
#pragma once

namespace ScreenReaderHearsProgress {

// From here on (once; later calls do nothing), for every such item whose
// accessible interface is made after this call.
void watch();

} // namespace ScreenReaderHearsProgress
