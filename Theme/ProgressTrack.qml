// A progress bar as the application draws them: a capsule track and over it,
// from the leading end, a capsule as wide as the share of the work done
// (`value` from `from` to `to`, 0 to 1 unless set). A screen reader hears it
// as a progress bar named by `Accessible.name`, with its value, or, while
// `indeterminate` is set, as busy without one.
//   ProgressTrack { width: 320; height: 5; value: 0.4; Accessible.name: "Compressing files" }
import QtQuick
import QtQuick.Templates as T
import Korvane.Shell

T.ProgressBar {
    id: bar
    property color trackColor: Vesperin.char
    property color fillColor: Vesperin.aurora
    property real radius: height / 2
    // Without a track only the fill is drawn.
    property bool trackShown: true
    // The fill is never narrower than this, also at 0.
    property real minimumFill: 0
    // A change of the value eases the fill out over 0.3 s.
    property bool animated: false
    // The object name of the fill, for what looks at how far it reaches.
    property string fillName: "progressFill"

    implicitWidth: 200
    implicitHeight: 6
    focusPolicy: Qt.NoFocus
    hoverEnabled: false

    background: Rectangle {
        visible: bar.trackShown
        radius: bar.radius
        color: bar.trackColor
    }
    contentItem: Item {
        Rectangle {
            objectName: bar.fillName
            width: Math.max(bar.minimumFill, bar.position * bar.availableWidth)
            height: parent.height
            radius: bar.radius
            color: bar.fillColor
            visible: width > 0
            Behavior on width {
                enabled: bar.animated
                NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
            }
        }
    }
}
