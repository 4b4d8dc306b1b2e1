// The toast: a short message in a pill 22 points above the window's bottom
// edge, which a screen reader hears as an alert. Only the pill takes clicks.
// A note shows a green dot and goes by itself; a failure shows the warning
// symbol, is described to a screen reader as an error, and stays until its
// close button (or a newer toast) takes it away.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: toast
    property var message: null
    // The message reports something that could not be done.
    property bool failure: false
    // Raised by this much over the window's bottom edge (another toast below).
    property real lift: 0
    readonly property real pillHeight: pill.height
    readonly property bool shown: message !== null && message !== undefined
    // How far over the window's bottom edge the pill reaches while it shows.
    readonly property real reach: shown ? pill.anchors.bottomMargin + pill.height : 0
    // The close button was pressed: whoever shows the toast clears it.
    signal dismissed()

    anchors.fill: parent
    visible: shown

    // The control that had the keys before the close button, which gets
    // them back when the close button goes while it has them (its toast
    // closed, or a note took the failure's place).
    readonly property Item keysAt: Window.window ? Window.window.activeFocusItem : null
    property Item keysBefore: null
    onKeysAtChanged: if (keysAt && keysAt !== close) keysBefore = keysAt
    function giveKeysBack() {
        if (toast.keysBefore && toast.keysBefore.visible)
            toast.keysBefore.forceActiveFocus();
    }

    SoftShadow {
        anchors.fill: pill
        radius: pill.radius
        blur: 20
        offsetY: 8
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.5) : Vesperin.hex("141E3C", 0.18)
    }
    Rectangle {
        id: pill
        objectName: "toastPill"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22 + toast.lift
        width: Math.min(row.implicitWidth, toast.width - 80) + 36
        // The close button is taller than the text: less room around it.
        height: row.height + (toast.failure ? 14 : 24)
        radius: 11
        color: Vesperin.onyx
        border.width: 1
        border.color: toast.failure ? Qt.rgba(Vesperin.solar.r, Vesperin.solar.g, Vesperin.solar.b, 0.6)
                                    : Vesperin.charBright
        // An alert to a screen reader, which says the message as it shows;
        // a failure is described as an error, beside the same words.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: label.text
        Accessible.description: toast.failure ? "Error" : ""
        MouseArea { anchors.fill: parent }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            // What the marks and the close button take of the width.
            readonly property real chrome: toast.failure ? warning.width + close.width + 2 * spacing
                                                         : dot.width + spacing
            Rectangle {
                id: dot
                visible: !toast.failure
                width: 7; height: 7; radius: 3.5
                color: Vesperin.aurora
                anchors.verticalCenter: parent.verticalCenter
            }
            Symbol {
                id: warning
                objectName: "toastWarning"
                visible: toast.failure
                name: "exclamationmark.triangle.fill"
                size: 15
                weight: 1.6
                color: Vesperin.solar
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                text: toast.shown ? String(toast.message) : ""
                width: Math.min(implicitWidth, toast.width - 80 - row.chrome)
                wrapMode: Text.Wrap
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 13
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
            CloseSquare {
                id: close
                objectName: "toastDismiss"
                visible: toast.failure
                acts: toast.failure && toast.shown
                help: "Dismiss"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: toast.dismissed()
                onVisibleChanged: if (!visible && activeFocus) toast.giveKeysBack()
            }
        }
    }
}
