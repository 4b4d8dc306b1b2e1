// The first-scan screen: counts up to the number of indexed files in 40 steps
// of 60 ms beside the loader, then completes onboarding half a second later.
import QtQuick
import Korvane.Theme
import Korvane.Models
import Korvane.Shell

Rectangle {
    id: screen
    readonly property LibraryFacts facts: AppState.facts
    objectName: "readyScreen"
    color: Vesperin.pageBg

    property real progress: 0
    property int count: 0
    // The real number of indexed files, read once when the screen shows.
    property int target: 0
    property int step: -1
    property bool finished: false

    function advance() {
        step += 1;
        progress = step / 40;
        count = Math.floor(progress * target);
    }

    function finish() {
        if (finished)
            return;
        finished = true;
        AppState.shell.completeOnboarding();
    }

    Timer {
        id: stepper
        interval: 60
        repeat: true
        running: true
        onTriggered: {
            screen.advance();
            if (screen.step >= 40) {
                stop();
                settle.start();
            }
        }
    }
    Timer {
        id: settle
        interval: 500
        onTriggered: screen.finish()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 400)
        spacing: 16

        KorvaneLoader {
            objectName: "readyLoader"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 168
            height: 168
            progress: Math.min(screen.progress, 1)
            accent: Vesperin.aurora
            density: 14
            variation: "mesh"
            buildSeconds: 6
        }
        Text {
            objectName: "readyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.progress >= 1 ? "Your files are ready" : "Getting your files ready…"
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 24
            font.weight: Font.Bold
            font.letterSpacing: -0.36
        }
        Text {
            objectName: "readyCount"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Format.groupedText(screen.count)
            color: Vesperin.aurora
            font.family: Vesperin.sans
            font.pixelSize: 40
            font.weight: Font.Bold
            font.letterSpacing: -0.8
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 380)
            text: "Reading file names and details on your computer. This stays local — no uploading, no waiting around."
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        ProgressTrack {
            objectName: "readyProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 320
            height: 5
            fillName: "readyBar"
            value: screen.progress
            Accessible.name: "Getting your files ready"
        }
    }

    Component.onCompleted: target = Math.max(0, Number(screen.facts.totalIndexed))
    // Leaving the screen early still completes onboarding.
    Component.onDestruction: finish()
}
