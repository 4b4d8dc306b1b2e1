// The progress bar of the Optimise cards' long runs: a 6-point track across
// the width offered, filled to `value` (0 to 1), heard by its name.
import QtQuick
import Korvane.Theme

ProgressTrack {
    width: parent ? parent.width : 200
    height: 6
    fillName: "barFill"
}
