// Asks for a restart once the image model is on disk: Later closes the
// prompt, Install & Restart starts a new Korvane and quits this one. The
// dimmed window around it takes no clicks, so only the two buttons close it.
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Enrichment

Item {
    id: prompt
    objectName: "vlmInstallScreen"
    readonly property EnrichmentState enr: AppState.enrichment

    // A dialog to a screen reader, by its heading and text: the keys land on
    // the prompt as it comes, and Tab goes on to its buttons.
    Accessible.role: Accessible.Dialog
    Accessible.name: title.text
    Accessible.description: message.text

    NumberAnimation on opacity { from: 0; to: 1; duration: 180 }

    Rectangle {
        objectName: "vlmInstallBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.66)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    SoftShadow {
        anchors.fill: card
        radius: 16
        blur: 40
        offsetY: 16
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
    }
    Rectangle {
        id: card
        objectName: "vlmInstallCard"
        anchors.centerIn: parent
        width: 460
        height: body.implicitHeight
        radius: 16
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char

        Column {
            id: body
            width: parent.width

            Item {
                width: parent.width
                height: header.implicitHeight + 40
                Row {
                    id: header
                    x: 20; y: 20
                    width: parent.width - 40
                    spacing: 13
                    Rectangle {
                        width: 38; height: 38; radius: 10
                        color: Vesperin.auroraSoft
                        border.width: 1
                        border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
                        Symbol {
                            anchors.centerIn: parent
                            name: "sparkles"
                            size: 18
                            color: Vesperin.aurora
                        }
                    }
                    Column {
                        width: header.width - 38 - header.spacing
                        spacing: 5
                        Text {
                            id: title
                            objectName: "vlmInstallTitle"
                            width: parent.width
                            text: "Image AI is ready to install"
                            color: Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.DemiBold
                        }
                        Text {
                            id: message
                            objectName: "vlmInstallText"
                            width: parent.width
                            text: "The on-device image model finished downloading. Restart Korvane to finish installing it "
                                  + "\u2014 then \u201cDive deeper\u201d and photo descriptions run entirely on this computer."
                            wrapMode: Text.WordWrap
                            color: Vesperin.fgMuted
                            font.family: Vesperin.sans; font.pixelSize: 12
                        }
                    }
                }
                Hairline {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    lineColor: Vesperin.char
                }
            }

            Item {
                width: parent.width
                height: buttons.implicitHeight + 32
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    CTA {
                        objectName: "vlmInstallLater"
                        ghost: true
                        small: true
                        title: "Later"
                        onClicked: prompt.enr.vlmInstallReady = false
                    }
                    CTA {
                        objectName: "vlmInstallRestart"
                        small: true
                        title: "Install & Restart"
                        icon: "arrow.clockwise"
                        onClicked: {
                            // Closing the prompt unloads this view: hold the state first.
                            const shell = AppState.shell;
                            prompt.enr.vlmInstallReady = false;
                            shell.restartApp();
                        }
                    }
                }
            }
        }
    }
}
