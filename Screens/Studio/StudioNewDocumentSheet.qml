// The new-document sheet: the document's name and the page it is built on —
// one of eight paper and presentation formats in portrait or landscape, or a
// custom size in millimetres, inches or pixels (StudioNewDocumentForm). Create
// (or Return) starts the document through the studio and closes; Cancel (or
// Escape) closes and changes nothing. A fresh sheet starts at A4, portrait.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: sheet
    objectName: "studioNewDocumentSheet"
    property StudioState studio
    // The name, where the keys start as the sheet opens.
    readonly property alias firstInput: nameField
    signal close()

    width: 560
    implicitWidth: 560
    implicitHeight: column.implicitHeight
    height: implicitHeight
    color: Vesperin.onyx
    radius: 12
    clip: true

    function create() {
        if (!form.hasSpec)
            return;
        form.create();
        sheet.close();
    }

    StudioNewDocumentForm {
        id: form
        studio: sheet.studio
    }

    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.close()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: sheet.create()
    }

    component Caption: Text {
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1.2
    }

    component Rail: Rectangle {
        radius: 8
        color: Vesperin.vesperin
        border.width: 1
        border.color: Vesperin.char
    }

    component RailChip: ChoiceButton {
        id: chip
        property string symbol
        property string title
        // What a screen reader says for it, where the title is an abbreviation.
        property string spoken: title
        property bool on
        Accessible.name: chip.spoken
        checked: chip.on
        height: 24
        width: chipRow.implicitWidth + 16
        contentItem: Item {
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 5
                Symbol {
                    visible: chip.symbol !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    name: chip.symbol; size: 11; color: chip.on ? Vesperin.aurora : Vesperin.fgFaint
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.title
                    color: chip.on ? Vesperin.aurora : Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }
            }
        }
        background: Rectangle { radius: 6; color: chip.on ? Vesperin.auroraSoft : "transparent" }
    }

    component DimensionField: Rectangle {
        id: field
        property string caption
        // What a screen reader calls the field (the caption is one letter).
        property string spoken
        property alias text: input.text
        signal edited(string text)
        width: row.implicitWidth + 16
        height: 30
        radius: 7
        color: Vesperin.vesperin
        border.width: 1
        border.color: input.activeFocus ? Vesperin.aurora : Vesperin.char
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: field.caption
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11
            }
            TextField {
                id: input
                objectName: "dimension" + field.caption
                Accessible.name: field.spoken
                anchors.verticalCenter: parent.verticalCenter
                width: 52
                padding: 0
                placeholderText: "0"
                placeholderTextColor: Vesperin.fgFaint
                color: Vesperin.fg
                font.family: Vesperin.mono; font.pixelSize: 12
                background: Item {}
                onTextEdited: field.edited(text)
            }
        }
    }

    Column {
        id: column
        width: parent.width

        // Header.
        Item {
            width: parent.width
            height: 64
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Rectangle {
                    width: 30; height: 30; radius: 8
                    color: Vesperin.auroraSoft
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol { anchors.centerIn: parent; name: "doc.badge.plus"; size: 15; color: Vesperin.aurora }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        text: "New document"
                        color: Vesperin.fg
                        font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
                    }
                    Text {
                        width: sheet.width - 100
                        wrapMode: Text.Wrap
                        text: "Name it and pick the page size the document will be built on"
                        color: Vesperin.fgFaint
                        font.family: Vesperin.mono; font.pixelSize: 11; font.letterSpacing: 0.4
                    }
                }
            }
        }

        Hairline { width: parent.width; lineColor: Vesperin.char }

        // Body.
        Column {
            x: 20
            width: parent.width - 40
            topPadding: 18
            bottomPadding: 18
            spacing: 10

            Caption { text: "NAME" }
            Rectangle {
                width: parent.width
                height: 34
                radius: 8
                color: Vesperin.vesperin
                border.width: 1
                border.color: nameField.activeFocus ? Vesperin.aurora : Vesperin.char
                TextField {
                    id: nameField
                    objectName: "newDocName"
                    Accessible.name: "Name"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    verticalAlignment: TextInput.AlignVCenter
                    placeholderText: "Untitled document"
                    placeholderTextColor: Vesperin.fgFaint
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 13
                    background: Item {}
                    onTextEdited: form.name = text
                }
            }

            Item { width: 1; height: 4 }

            Item {
                width: parent.width
                height: 30
                Caption { anchors.verticalCenter: parent.verticalCenter; text: "PAGE SIZE" }
                Rail {
                    objectName: "orientationToggle"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: orientationRow.implicitWidth + 6
                    height: 30
                    opacity: form.custom ? 0.35 : 1
                    enabled: !form.custom
                    Row {
                        id: orientationRow
                        anchors.centerIn: parent
                        spacing: 2
                        RailChip {
                            objectName: "portraitChip"
                            symbol: "rectangle.portrait"; title: "Portrait"; on: !form.landscape
                            onClicked: form.landscape = false
                        }
                        RailChip {
                            objectName: "landscapeChip"
                            symbol: "rectangle"; title: "Landscape"; on: form.landscape
                            onClicked: form.landscape = true
                        }
                    }
                }
            }

            GridLayout {
                id: grid
                width: parent.width
                columns: 3
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: form.formats
                    delegate: ChoiceButton {
                        id: card
                        required property var modelData
                        readonly property bool selected: form.selected === modelData.id
                        readonly property size picture: form.previewSize(modelData.id, form.landscape)
                        objectName: "format:" + modelData.id
                        // The two presentation sizes are told apart by their ratio.
                        Accessible.name: card.modelData.slide
                                         ? card.modelData.title + " " + card.modelData.subtitle.replace(/ /g, "")
                                         : card.modelData.title
                        Accessible.description: card.modelData.subtitle
                        checked: card.selected
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 104
                        hoverEnabled: true
                        background: Rectangle {
                            radius: 10
                            color: card.selected ? Vesperin.auroraSoft : Vesperin.vesperin
                            border.width: 1
                            border.color: card.selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.5)
                                                        : (card.hovered ? Vesperin.charBright : Vesperin.char)
                        }
                        contentItem: Item {
                            Column {
                                anchors.centerIn: parent
                                spacing: 4
                                Item {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 44; height: 44
                                    Rectangle {
                                        visible: !card.modelData.custom
                                        anchors.centerIn: parent
                                        width: card.picture.width
                                        height: card.picture.height
                                        radius: 3
                                        // Unselected, fill and outline both at 60 %.
                                        opacity: card.selected ? 1 : 0.6
                                        color: card.selected ? Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.25)
                                                             : Vesperin.char
                                        border.width: 1
                                        border.color: card.selected ? Vesperin.aurora : Vesperin.fgFaint
                                    }
                                    Canvas {
                                        id: dashed
                                        visible: card.modelData.custom
                                        anchors.centerIn: parent
                                        width: 34; height: 40
                                        readonly property color ink: card.selected ? Vesperin.aurora : Vesperin.fgFaint
                                        onInkChanged: requestPaint()
                                        onPaint: {
                                            const ctx = getContext("2d");
                                            ctx.reset();
                                            ctx.strokeStyle = ink;
                                            ctx.lineWidth = 1;
                                            ctx.setLineDash([3, 2.5]);
                                            ctx.beginPath();
                                            ctx.roundedRect(0.5, 0.5, width - 1, height - 1, 3, 3);
                                            ctx.stroke();
                                        }
                                        Symbol { anchors.centerIn: parent; name: "slider.horizontal.3"; size: 13; color: dashed.ink }
                                    }
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: card.modelData.title
                                    color: card.selected ? Vesperin.fg : Vesperin.fgMuted
                                    font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: card.modelData.subtitle
                                    color: Vesperin.fgFaint
                                    font.family: Vesperin.mono; font.pixelSize: 10
                                }
                            }
                        }
                        onClicked: form.selectFormat(modelData.id)
                    }
                }
            }

            Row {
                objectName: "customFields"
                visible: form.custom
                spacing: 8
                DimensionField {
                    caption: "W"
                    spoken: "Width"
                    text: form.customW
                    onEdited: text => form.customW = text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "×"
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 12
                }
                DimensionField {
                    caption: "H"
                    spoken: "Height"
                    text: form.customH
                    onEdited: text => form.customH = text
                }
                Rail {
                    objectName: "unitPicker"
                    anchors.verticalCenter: parent.verticalCenter
                    width: unitRow.implicitWidth + 6
                    height: 30
                    Row {
                        id: unitRow
                        anchors.centerIn: parent
                        spacing: 2
                        Repeater {
                            model: form.units
                            delegate: RailChip {
                                required property var modelData
                                objectName: "unit:" + modelData.raw
                                title: modelData.label
                                spoken: modelData.spoken
                                on: form.unit === modelData.raw
                                onClicked: form.unit = modelData.raw
                            }
                        }
                    }
                }
            }

            Row {
                objectName: "sizeLine"
                visible: form.hasSpec
                spacing: 7
                Symbol { anchors.verticalCenter: parent.verticalCenter; name: "ruler"; size: 12; color: Vesperin.fgFaint }
                Text {
                    objectName: "sizeLineText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: form.sizeLine
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 11
                }
            }
        }

        Hairline { width: parent.width; lineColor: Vesperin.char }

        // Footer.
        Item {
            width: parent.width
            height: 58
            AbstractButton {
                id: cancel
                objectName: "newDocCancel"
                Accessible.name: "Cancel"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                contentItem: Text {
                    text: "Cancel"
                    color: cancel.hovered ? Vesperin.fg : Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 13
                }
                background: Item {}
                onClicked: sheet.close()
            }
            CTA {
                objectName: "newDocCreate"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                small: true
                title: "Create document"
                icon: "arrow.right"
                disabled: !form.hasSpec
                onClicked: sheet.create()
            }
        }
    }
}
