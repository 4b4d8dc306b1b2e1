// The "New type group" sheet: a name, an accent from the group palette and a
// list of extensions, previewed as chips while typing. "Create group" saves
// through the state object, which retags matching indexed files at once; a
// refused entry shows why and keeps the text as typed. The host presents it
// and closes it on `closeRequested`.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Shell

Rectangle {
    id: sheet
    objectName: "addTypeSheet"
    property string name: ""
    property string hex: "1FE6B5"
    property string extsRaw: ""
    property string error: ""
    readonly property var palette: AppState.sources.groupPaletteEntries()
    readonly property var exts: AppState.sources.parseExtsText(extsRaw)
    readonly property color accent: "#" + hex
    // The entry the keyboard starts in.
    readonly property alias firstInput: nameField
    signal closeRequested()

    function save() {
        const message = AppState.sources.addCustomGroupFromSheet(name, hex, extsRaw)
        if (message === "") {
            error = ""
            closeRequested()
        } else {
            error = message
        }
    }

    width: 460
    implicitHeight: body.implicitHeight + 48
    height: implicitHeight
    color: Vesperin.onyx

    component FieldLabel: Text {
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.DemiBold; font.letterSpacing: 1.2
    }
    component FieldBox: Rectangle {
        width: parent ? parent.width : 0
        height: 34
        radius: 8
        color: Vesperin.vesperin
        border.width: 1
        border.color: Vesperin.char
    }

    Column {
        id: body
        x: 24; y: 24
        width: parent.width - 48
        spacing: 16

        Column {
            width: parent.width
            spacing: 6
            Text {
                text: "New type group"
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 20; font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: "Group a set of file extensions under your own label. Matching indexed files are retagged instantly — no re-scan."
                wrapMode: Text.WordWrap
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
            }
        }

        Column {
            width: parent.width
            spacing: 6
            FieldLabel { text: "NAME" }
            FieldBox {
                TextField {
                    id: nameField
                    objectName: "groupNameField"
                    Accessible.name: "Name"
                    anchors.fill: parent
                    anchors.leftMargin: 10; anchors.rightMargin: 10
                    background: null
                    placeholderText: "e.g. Notebooks, GIS, Invoices"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 13
                    text: sheet.name
                    onTextEdited: sheet.name = text
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6
            FieldLabel { text: "ACCENT" }
            Row {
                spacing: 8
                Repeater {
                    model: sheet.palette
                    AbstractButton {
                        id: swatch
                        required property var modelData
                        objectName: "swatch:" + modelData.name
                        Accessible.name: modelData.name
                        Accessible.checkable: true
                        Accessible.checked: swatch.chosen
                        width: 24; height: 24
                        readonly property bool chosen: modelData.hex === sheet.hex
                        ToolTip.visible: hovered
                        ToolTip.text: modelData.name
                        hoverEnabled: true
                        contentItem: Item {}
                        background: Rectangle {
                            anchors.centerIn: parent
                            width: 20; height: 20; radius: 10
                            color: "#" + swatch.modelData.hex
                            border.width: swatch.chosen ? 2 : 1
                            border.color: swatch.chosen ? Vesperin.fg : Vesperin.char
                        }
                        onClicked: sheet.hex = modelData.hex
                    }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6
            FieldLabel { text: "EXTENSIONS" }
            FieldBox {
                TextField {
                    objectName: "groupExtsField"
                    Accessible.name: "Extensions"
                    anchors.fill: parent
                    anchors.leftMargin: 10; anchors.rightMargin: 10
                    background: null
                    placeholderText: "comma or space separated — e.g. ipynb, parquet, geojson"
                    color: Vesperin.fg
                    font.family: Vesperin.mono; font.pixelSize: 12
                    text: sheet.extsRaw
                    onTextEdited: sheet.extsRaw = text
                }
            }
            Flow {
                objectName: "extChips"
                visible: sheet.exts.length > 0
                width: parent.width
                spacing: 5
                Repeater {
                    model: sheet.exts
                    Rectangle {
                        id: extChip
                        required property var modelData
                        width: chip.implicitWidth + 14
                        height: chip.implicitHeight + 6
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.rgba(sheet.accent.r, sheet.accent.g, sheet.accent.b, 0.4)
                        Text {
                            id: chip
                            objectName: "extChip"
                            anchors.centerIn: parent
                            text: "." + extChip.modelData
                            color: sheet.accent
                            font.family: Vesperin.mono; font.pixelSize: 10
                        }
                    }
                }
            }
        }

        Text {
            objectName: "addTypeError"
            visible: sheet.error !== ""
            width: parent.width
            text: sheet.error
            wrapMode: Text.WordWrap
            color: Vesperin.signal
            font.family: Vesperin.sans; font.pixelSize: 11
        }

        Item {
            width: parent.width
            height: createButton.height
            Row {
                anchors.right: parent.right
                spacing: 10
                AbstractButton {
                    objectName: "cancelAddType"
                    Accessible.name: "Cancel"
                    height: createButton.height
                    width: cancelText.implicitWidth + 20
                    contentItem: Text {
                        id: cancelText
                        text: "Cancel"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans; font.pixelSize: 13
                    }
                    background: null
                    onClicked: sheet.closeRequested()
                }
                AbstractButton {
                    id: createButton
                    objectName: "createGroupButton"
                    Accessible.name: "Create group"
                    width: createText.implicitWidth + 28
                    height: createText.implicitHeight + 16
                    contentItem: Text {
                        id: createText
                        text: "Create group"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Vesperin.onAccent
                        font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                    }
                    background: Rectangle { radius: 8; color: Vesperin.aurora }
                    onClicked: sheet.save()
                }
            }
        }
    }
}
