// The application's progress picture: a grid that lights up as a wavefront
// sweeps it. Without `progress` it loops (build, then the completion ring);
// with it, it shows exactly that much. Fills the frame its parent gives it.
// Given `heardAs`, a screen reader hears it as a progress bar of that name
// with the progress, busy while it loops; without, it is a picture only (a
// bar or words beside it say as much).
//   KorvaneLoader { width: 168; height: 168; progress: 0.4; density: 14 }
import QtQuick
import QtQuick.Templates as T
import Korvane.Shell

Item {
    id: loader
    // undefined: looping; a number 0...1: determinate.
    property var progress: undefined
    property color accent: Vesperin.aurora
    property int density: 12
    // "mesh", "crystal" or "scan".
    property string variation: "mesh"
    property real buildSeconds: 6
    property string heardAs: ""
    readonly property alias animating: canvas.animating

    implicitWidth: 168
    implicitHeight: 168

    LoaderCanvas {
        id: canvas
        objectName: "loaderCanvas"
        anchors.fill: parent
        progress: loader.progress
        accent: loader.accent
        density: loader.density
        variation: loader.variation
        buildSeconds: loader.buildSeconds
    }

    T.ProgressBar {
        objectName: "loaderProgress"
        anchors.fill: parent
        focusPolicy: Qt.NoFocus
        // Unnamed it follows nothing, so tells nothing either.
        value: loader.heardAs !== "" && typeof loader.progress === "number" ? loader.progress : 0
        indeterminate: loader.heardAs !== "" && typeof loader.progress !== "number"
        Accessible.name: loader.heardAs
        Accessible.ignored: loader.heardAs === ""
    }

    // Redraws on every display frame while the picture can change.
    FrameAnimation {
        running: canvas.animating && loader.visible
        onTriggered: canvas.tick()
    }
}
