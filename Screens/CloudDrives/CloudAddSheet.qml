// The add-connection sheet: a name for the new connection and, for the
// providers that connect with credentials, their fields; for those that
// connect by browser sign-in, a note that rclone opens the browser. It keeps
// nothing itself: the entries write the form of the cloud state as they are
// typed, the footer button submits it and the close button cancels it. The
// page shows it while the form is open.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Cloud

Item {
    id: sheet
    objectName: "cloudAddSheet"
    required property CloudState cloud
    // The tallest the sheet may be; the fields scroll beyond it.
    property real maxHeight: 640

    readonly property var provider: cloud.cloudAddProvider
    readonly property bool hasProvider: provider.type !== undefined
    readonly property bool oauth: hasProvider && provider.oauth === true
    // The entry the keyboard starts in.
    readonly property alias firstInput: nameEntry.input
    // The heading, which also names the sheet's frame to screen readers.
    readonly property string title: "Connect " + (hasProvider ? provider.name : "")

    implicitWidth: 460
    implicitHeight: header.height + 1 + scroller.height + 1 + footer.height
    width: 460
    height: implicitHeight

    SoftShadow {
        anchors.fill: parent
        radius: 14
        blur: 34
        offsetY: 14
        color: Vesperin.dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0.08, 0.12, 0.24, 0.22)
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Vesperin.vesperin
        border.width: 1
        border.color: Vesperin.charBright
    }

    Column {
        width: parent.width
        spacing: 0

        Item {
            id: header
            width: parent.width
            height: headerRow.implicitHeight + 32
            Row {
                id: headerRow
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 11
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: sheet.hasProvider ? sheet.provider.symbol : "cloud"
                    size: 18
                    color: Vesperin.sky
                }
                Column {
                    width: headerRow.width - 18 - 26 - 2 * headerRow.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "addSheetTitle"
                        width: parent.width
                        text: sheet.title
                        elide: Text.ElideRight
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "addSheetSubtitle"
                        width: parent.width
                        text: sheet.oauth ? "You'll approve access in your browser" : "Enter your credentials"
                        elide: Text.ElideRight
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }
                CloudSquareButton {
                    objectName: "addClose"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "xmark"
                    bold: true
                    help: "Close"
                    fill: Vesperin.onyx
                    onClicked: sheet.cloud.cancelAddConnection()
                }
            }
        }
        Hairline {
            width: parent.width
            lineColor: Vesperin.char
        }

        Flickable {
            id: scroller
            FocusReveal { flickable: scroller }
            width: parent.width
            height: Math.min(body.implicitHeight + 32,
                             Math.max(120, sheet.maxHeight - header.height - footer.height - 2))
            contentWidth: width
            contentHeight: body.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar {
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            Column {
                id: body
                x: 16
                y: 16
                width: scroller.width - 32
                spacing: 12

                CloudEntryField {
                    id: nameEntry
                    label: "Connection name"
                    key: "__name__"
                    placeholder: "MyDrive"
                    value: sheet.cloud.cloudAddName
                    onEdited: text => sheet.cloud.cloudAddName = text
                }
                Repeater {
                    model: sheet.hasProvider ? sheet.provider.fields : []
                    CloudEntryField {
                        required property var modelData
                        label: modelData.label
                        key: modelData.key
                        secret: modelData.secret
                        placeholder: modelData.placeholder
                        value: sheet.cloud.cloudAddFields[modelData.key] ?? ""
                        onEdited: text => sheet.cloud.setCloudAddField(modelData.key, text)
                    }
                }
                Text {
                    objectName: "oauthNote"
                    visible: sheet.oauth
                    width: parent.width
                    text: "When you continue, rclone opens a browser window so you can sign in to "
                          + (sheet.hasProvider ? sheet.provider.name : "")
                          + " and grant access. This window will keep spinning until you finish there."
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                    lineHeight: 1.15
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "addError"
                    visible: sheet.cloud.cloudAddError !== ""
                    width: parent.width
                    // An alert to a screen reader, which says it as it shows:
                    // the keys stay on the button that was pressed.
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    text: sheet.cloud.cloudAddError
                    color: Vesperin.signal
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }

        Hairline {
            width: parent.width
            lineColor: Vesperin.char
        }
        Item {
            id: footer
            width: parent.width
            height: submit.height + 32
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                CloudSpinner {
                    objectName: "addSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: sheet.cloud.cloudAdding
                }
                CTA {
                    id: submit
                    objectName: "addSubmit"
                    anchors.verticalCenter: parent.verticalCenter
                    small: true
                    icon: sheet.oauth ? "safari" : "checkmark"
                    title: sheet.cloud.cloudAdding ? (sheet.oauth ? "Waiting for browser…" : "Adding…")
                                                   : (sheet.oauth ? "Sign in & connect" : "Add connection")
                    disabled: sheet.cloud.cloudAdding
                    onClicked: sheet.cloud.submitAddConnection()
                }
            }
        }
    }
}
