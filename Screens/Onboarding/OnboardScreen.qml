// The first-run question: which folder Korvane should keep findable. Either
// answer adds the folders as selected sources, completes onboarding (the
// Sources screen, with the walkthrough when it was not seen) and starts the
// first scan; the state object does all of it.
import QtQuick
import Korvane.Sources
import Korvane.Theme
import Korvane.Shell
import Korvane.Scanning

Rectangle {
    id: screen
    objectName: "onboardScreen"
    readonly property SourcesState sources: AppState.sources
    color: Vesperin.pageBg

    Canvas {
        anchors.fill: parent
        readonly property color inner: Vesperin.heroGlow(0.07)
        onInnerChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const cx = width * 0.5, cy = height * 0.22;
            const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, 420);
            g.addColorStop(0, inner);
            g.addColorStop(1, "transparent");
            ctx.fillStyle = g;
            ctx.fillRect(0, 0, width, height);
        }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 470)
        spacing: 18

        // The icon tile.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52
            height: 52
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Vesperin.auroraSoft
                border.width: 1
                border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
            }
            Symbol {
                anchors.centerIn: parent
                name: "folder"
                size: 26
                color: Vesperin.aurora
            }
        }

        Text {
            width: Math.min(parent.width, 470)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Which folder should Korvane keep findable?"
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 32
            font.weight: Font.Bold
            font.letterSpacing: -0.64
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Text {
            width: Math.min(parent.width, 440)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Pick one to start — you can add more anytime. Korvane reads names and details only, all on your computer. Nothing is shared until you choose to."
            color: Vesperin.fgMuted
            font.family: Vesperin.sans
            font.pixelSize: 15
            lineHeightMode: Text.FixedHeight
            lineHeight: 15 * 1.25 + 4
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        // The two answers, 8 points lower than the rhythm.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 360)
            height: choices.height + 8
            Column {
                id: choices
                y: 8
                width: parent.width
                spacing: 10
                CTA {
                    objectName: "useDesktopDocuments"
                    block: true
                    title: "Use my Desktop & Documents"
                    icon: "folder"
                    onClicked: screen.sources.onboardDesktopDocuments()
                }
                CTA {
                    objectName: "chooseFolder"
                    block: true
                    ghost: true
                    title: "Choose a different folder…"
                    icon: "plus"
                    onClicked: picker.open()
                }
            }
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: footnote.width
            height: footnote.height + 6
            Row {
                id: footnote
                y: 6
                Text {
                    text: "Indexing whole drives? That's under "
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
                // A place named, not a link: drawn in the text's own colour.
                Text {
                    text: "Folders & drives"
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
        }
    }

    // A cancelled picker still lets sources selected earlier complete onboarding.
    FoldersPicker {
        id: picker
        title: "Choose folders for Korvane to index"
        acceptLabel: "Add"
        onPicked: (urls) => screen.sources.onboardChooseFolder(urls)
        onRejected: screen.sources.onboardChooseFolder([])
    }
}
