// The waiting view while a turn prepares the first draft of an empty
// document: the looping loader, a playful caption that changes every 3.2
// seconds (the 22 captions in an order shuffled for each new view), and the
// turn's status line under it.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: conjuring
    objectName: "studioConjuring"
    color: Vesperin.vesperin

    property string caption
    property int ix: 0
    readonly property var lines: shuffled([
        "Conjuring brand magic…", "Engaging warp drives to summon the AI…",
        "One does not simply generate a document…", "Consulting the palantír…", "Setting phasers to publish…",
        "Speak, friend, and render…", "The beacons are lit — the model answers…", "Making it so…",
        "Hailing the mothership on all frequencies…", "Casting layout spells at warp nine…",
        "Even the smallest prompt can change the course of a document…", "Transporter locked onto your typography…",
        "Gandalf is reviewing the kerning…", "Scotty is giving the layout all she's got…",
        "Summoning pixels from the Undying Lands…", "Boldly formatting where no one has formatted before…",
        "The Council of Elrond is debating your color palette…", "Bending space-time around the margins…",
        "A wizard is never late — neither is your document…", "Forging one document to rule them all…",
        "Raising shields around the footer…", "Reading the ancient scrolls (your source files)…"])

    function shuffled(list) {
        const out = list.slice();
        for (let i = out.length - 1; i > 0; --i) {
            const j = Math.floor(Math.random() * (i + 1));
            const t = out[i]; out[i] = out[j]; out[j] = t;
        }
        return out;
    }
    function advance() {
        if (lines.length > 0)
            ix = (ix + 1) % lines.length;
    }

    Timer {
        interval: 3200
        repeat: true
        running: conjuring.visible
        onTriggered: conjuring.advance()
    }

    Column {
        id: content
        x: (parent.width - width) / 2
        y: Math.max(12, (parent.height - height) / 3)
        width: Math.min(440, parent.width - 40)

        KorvaneLoader {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 190; height: 190
            accent: Vesperin.aurora
            density: 12
            variation: "crystal"
            buildSeconds: 5
        }
        Item { width: 1; height: 18 }
        Item {
            width: parent.width
            height: 44
            clip: true
            Text {
                id: line
                objectName: "studioConjuringLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: conjuring.lines[conjuring.ix] ?? ""
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.Medium
                onTextChanged: enter.restart()
                NumberAnimation on y { id: enter; from: 14; to: 0; duration: 450; easing.type: Easing.InOutQuad }
                NumberAnimation on opacity { running: enter.running; from: 0; to: 1; duration: 450; easing.type: Easing.InOutQuad }
            }
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "studioConjuringStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            text: conjuring.caption !== "" ? conjuring.caption : "Contacting the engine…"
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
    }
}
