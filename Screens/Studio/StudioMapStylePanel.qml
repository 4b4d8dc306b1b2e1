// The map style panel at the studio screen's trailing edge: the style of one
// map the map tool rendered (gradient, scale and basemap, opacities and
// sizes, hex cells, labels), read from the recipe beside the picture
// (StudioMapStyleModel). Apply draws the map again in place; `applied` then
// lets the screen reload the preview. A map without a recipe only explains.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: panel
    objectName: "studioMapStylePanel"
    property StudioState studio
    // The map picture's project-relative path (the studio's `mapStyling`).
    property string rel
    readonly property alias model: style
    signal applied()

    width: 256
    implicitWidth: 256
    color: Vesperin.rail

    StudioMapStyleModel {
        id: style
        studio: panel.studio
        rel: panel.rel
        onApplied: panel.applied()
        onRestyleFailed: message => AppState.shell.flashFailure(message)
    }

    component SectionHeader: Text {
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1
        text: title.toUpperCase()
        property string title
    }

    component ValueSlider: Column {
        id: control
        property string label
        property string valueText
        property real from
        property real to
        property real value
        signal moved(real value)
        width: parent ? parent.width : 0
        spacing: 2
        Item {
            width: parent.width
            height: labelText.implicitHeight
            Text {
                id: labelText
                text: control.label
                color: Vesperin.fgMuted
                font.family: Vesperin.sans; font.pixelSize: 12
            }
            Text {
                objectName: "value:" + control.label
                anchors.right: parent.right
                text: control.valueText
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11
            }
        }
        Slider {
            id: slider
            objectName: "slider:" + control.label
            width: parent.width
            height: 18
            padding: 0
            from: control.from
            to: control.to
            value: control.value
            onMoved: control.moved(value)
            background: Rectangle {
                x: slider.leftPadding
                y: (slider.height - height) / 2
                width: slider.availableWidth
                height: 3
                radius: 1.5
                color: Vesperin.charBright
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 1.5
                    color: Vesperin.aurora
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: (slider.height - height) / 2
                width: 12; height: 12; radius: 6
                color: Vesperin.onyx
                border.width: 1.5
                border.color: Vesperin.aurora
            }
        }
    }

    component SmallCheck: CheckBox {
        id: check
        Accessible.name: check.text
        padding: 0
        spacing: 6
        font.family: Vesperin.sans
        font.pixelSize: 12
        indicator: Rectangle {
            x: check.leftPadding
            y: (check.height - height) / 2
            width: 14; height: 14; radius: 3
            color: check.checked ? Vesperin.aurora : Vesperin.vesperin
            border.width: 1
            border.color: check.checked ? Vesperin.aurora : Vesperin.charBright
            Symbol {
                visible: check.checked
                anchors.centerIn: parent
                name: "checkmark"; size: 10; weight: 2; color: Vesperin.onAccent
            }
        }
        contentItem: Text {
            leftPadding: check.indicator.width + check.spacing
            verticalAlignment: Text.AlignVCenter
            text: check.text
            color: Vesperin.fgMuted
            font: check.font
        }
    }

    component Segments: Rectangle {
        id: seg
        property var options: []
        property string current
        signal chosen(string value)
        width: parent ? parent.width : 0
        height: 26
        radius: 7
        color: Vesperin.vesperin
        border.width: 1
        border.color: Vesperin.char
        Row {
            anchors.fill: parent
            anchors.margins: 2
            Repeater {
                model: seg.options
                delegate: ChoiceButton {
                    id: segment
                    required property var modelData
                    readonly property bool on: seg.current === modelData.value
                    objectName: "segment:" + modelData.value
                    Accessible.name: segment.modelData.label
                    checked: segment.on
                    width: (seg.width - 4) / seg.options.length
                    height: 22
                    contentItem: Text {
                        text: segment.modelData.label
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: segment.on ? Vesperin.aurora : Vesperin.fgMuted
                        font.family: Vesperin.sans; font.pixelSize: 12; font.weight: segment.on ? Font.DemiBold : Font.Normal
                    }
                    background: Rectangle { radius: 5; color: segment.on ? Vesperin.auroraSoft : "transparent" }
                    onClicked: seg.chosen(modelData.value)
                }
            }
        }
    }

    component SmallField: Rectangle {
        id: box
        property alias text: input.text
        property alias placeholder: input.placeholderText
        property bool mono: false
        signal edited(string text)
        width: parent ? parent.width : 0
        height: 26
        radius: 6
        color: Vesperin.vesperin
        border.width: 1
        border.color: input.activeFocus ? Vesperin.aurora : Vesperin.char
        TextField {
            id: input
            anchors.fill: parent
            anchors.leftMargin: 7
            anchors.rightMargin: 7
            padding: 0
            verticalAlignment: TextInput.AlignVCenter
            placeholderTextColor: Vesperin.fgFaint
            color: Vesperin.fg
            font.family: box.mono ? Vesperin.mono : Vesperin.sans
            font.pixelSize: 12
            background: Item {}
            onTextEdited: box.edited(text)
        }
    }

    // Header.
    Item {
        id: header
        width: parent.width
        height: titleColumn.implicitHeight + 20
        Symbol {
            id: paletteIcon
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "paintpalette"; size: 15; color: Vesperin.aurora
        }
        Column {
            id: titleColumn
            anchors.left: paletteIcon.right
            anchors.leftMargin: 8
            anchors.right: closeButton.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                text: "Map style"
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
            }
            Text {
                objectName: "mapStyleFile"
                width: parent.width
                elide: Text.ElideMiddle
                text: style.fileName
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10
            }
        }
        AbstractButton {
            id: closeButton
            objectName: "mapStyleClose"
            Accessible.name: "Close"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 22; height: 22
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "Close"
            ToolTip.delay: 500
            contentItem: Item {
                Symbol { anchors.centerIn: parent; name: "xmark"; size: 11; weight: 1.8; color: closeButton.hovered ? Vesperin.fg : Vesperin.fgFaint }
            }
            background: Item {}
            onClicked: style.close()
        }
    }

    Hairline { id: topRule; anchors.top: header.bottom; width: parent.width; lineColor: Vesperin.char }

    Text {
        objectName: "mapStyleNoRecipe"
        visible: !style.hasRecipe
        anchors.top: topRule.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        padding: 16
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        text: "This map wasn't rendered by Korvane's map tool, so there's no style spec to edit."
        color: Vesperin.fgMuted
        font.family: Vesperin.sans; font.pixelSize: 12
    }

    Flickable {
        id: scroller
        FocusReveal { flickable: scroller }
        objectName: "mapStyleControls"
        visible: style.hasRecipe
        anchors.top: topRule.bottom
        anchors.bottom: footerRule.top
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: sections.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: sections
            x: 12; y: 12
            width: scroller.width - 24
            spacing: 14

            // Gradient.
            Column {
                width: parent.width
                spacing: 7
                SectionHeader { title: "Gradient" }
                GridLayout {
                    width: parent.width
                    columns: 2
                    columnSpacing: 6
                    rowSpacing: 6
                    Repeater {
                        model: style.chips
                        delegate: ChoiceButton {
                            id: chip
                            required property var modelData
                            required property int index
                            objectName: "gradient:" + modelData.name + ":" + index
                            Accessible.name: chip.modelData.name
                            checked: chip.modelData.selected
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.minimumWidth: 10
                            implicitHeight: chipColumn.implicitHeight + 8
                            background: Rectangle {
                                radius: 5
                                color: "transparent"
                                border.width: chip.modelData.selected ? 1.5 : 1
                                border.color: chip.modelData.selected ? Vesperin.aurora : Vesperin.char
                            }
                            contentItem: Item {
                                Column {
                                    id: chipColumn
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    spacing: 3
                                    Canvas {
                                        id: bar
                                        objectName: "swatch:" + chip.modelData.name
                                        width: parent.width
                                        height: 12
                                        readonly property var colors: chip.modelData.colors
                                        readonly property color edge: Vesperin.char
                                        onColorsChanged: requestPaint()
                                        onEdgeChanged: requestPaint()
                                        onWidthChanged: requestPaint()
                                        onPaint: {
                                            const ctx = getContext("2d");
                                            ctx.reset();
                                            const fill = ctx.createLinearGradient(0, 0, width, 0);
                                            const n = colors.length;
                                            for (let i = 0; i < n; ++i)
                                                fill.addColorStop(n > 1 ? i / (n - 1) : 0, colors[i]);
                                            ctx.fillStyle = fill;
                                            ctx.strokeStyle = edge;
                                            ctx.lineWidth = 1;
                                            ctx.beginPath();
                                            ctx.roundedRect(0.5, 0.5, width - 1, height - 1, 3, 3);
                                            ctx.fill();
                                            ctx.stroke();
                                        }
                                    }
                                    Text {
                                        width: parent.width
                                        elide: Text.ElideRight
                                        text: chip.modelData.name
                                        color: chip.modelData.selected ? Vesperin.aurora : Vesperin.fgFaint
                                        font.family: Vesperin.mono; font.pixelSize: 10
                                    }
                                }
                            }
                            onClicked: style.gradient = modelData.name
                        }
                    }
                }
                SmallCheck {
                    objectName: "reverseDirection"
                    text: "Reverse direction"
                    checked: style.reversed
                    onToggled: style.reversed = checked
                }
            }

            // Scale and basemap.
            Column {
                width: parent.width
                spacing: 7
                SectionHeader { title: "Scale · basemap" }
                Segments {
                    objectName: "scalePicker"
                    options: [{label: "Linear", value: "linear"}, {label: "Quantile", value: "quantile"}, {label: "Quantize", value: "quantize"}]
                    current: style.scale
                    onChosen: value => style.scale = value
                }
                Segments {
                    objectName: "basemapPicker"
                    options: [{label: "Dark", value: "dark"}, {label: "Light", value: "light"}]
                    current: style.basemap
                    onChosen: value => style.basemap = value
                }
            }

            // Appearance.
            Column {
                width: parent.width
                spacing: 7
                SectionHeader { title: "Appearance" }
                ValueSlider {
                    label: "Fill opacity"
                    from: 0.05; to: 1
                    value: style.fillOpacity
                    valueText: style.fillOpacityText
                    onMoved: v => style.fillOpacity = v
                }
                ValueSlider {
                    visible: style.showsStroke
                    label: "Stroke opacity"
                    from: 0; to: 1
                    value: style.strokeOpacity
                    valueText: style.strokeOpacityText
                    onMoved: v => style.strokeOpacity = v
                }
                ValueSlider {
                    visible: style.showsRadius
                    label: style.radiusLabel
                    from: 1; to: 40
                    value: style.radius
                    valueText: style.radiusText
                    onMoved: v => style.radius = v
                }
                SmallCheck {
                    objectName: "sizeByValue"
                    visible: style.showsSizeBy
                    text: style.sizeByLabel
                    checked: style.sizeByValue
                    onToggled: style.sizeByValue = checked
                }
            }

            // Hex cells.
            Column {
                objectName: "hexCellsSection"
                visible: style.showsHexCells
                width: parent.width
                spacing: 7
                SectionHeader { title: "Hex cells" }
                ValueSlider {
                    label: "3D relief"
                    from: 0; to: 6000
                    value: style.elevation
                    valueText: style.elevationText
                    onMoved: v => style.elevation = v
                }
                ValueSlider {
                    label: "Coverage"
                    from: 0.3; to: 1
                    value: style.coverage
                    valueText: style.coverageText
                    onMoved: v => style.coverage = v
                }
            }

            // Labels.
            Column {
                objectName: "labelsSection"
                visible: style.showsLabels
                width: parent.width
                spacing: 7
                SectionHeader { title: "Labels" }
                SmallField {
                    objectName: "labelField"
                    placeholder: "Column to label by (optional)"
                    text: style.labelField
                    onEdited: text => style.labelField = text
                }
                ValueSlider {
                    visible: style.labelField !== ""
                    label: "Size"
                    from: 7; to: 28
                    value: style.labelSize
                    valueText: style.labelSizeText
                    onMoved: v => style.labelSize = v
                }
                SmallField {
                    objectName: "labelColor"
                    visible: style.labelField !== ""
                    mono: true
                    placeholder: "Label color (hex)"
                    text: style.labelColor
                    onEdited: text => style.labelColor = text
                }
            }
        }
    }

    Hairline {
        id: footerRule
        visible: style.hasRecipe
        anchors.bottom: footer.top
        width: parent.width
        lineColor: Vesperin.char
    }

    Item {
        id: footer
        visible: style.hasRecipe
        anchors.bottom: parent.bottom
        width: parent.width
        height: 48
        Row {
            objectName: "mapStyleApplying"
            visible: style.applying
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                padding: 0
                running: style.applying
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Re-rendering…"
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 11
            }
        }
        AbstractButton {
            id: applyButton
            objectName: "mapStyleApply"
            Accessible.name: "Apply"
            Accessible.description: ToolTip.text
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            enabled: !style.applying
            opacity: enabled ? 1 : 0.5
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: "Re-render the map with this style — the document picture updates in place"
            ToolTip.delay: 500
            leftPadding: 14; rightPadding: 14; topPadding: 6; bottomPadding: 6
            contentItem: Text {
                text: "Apply"
                color: Vesperin.vesperin
                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
            }
            background: Rectangle { radius: height / 2; color: Vesperin.aurora }
            onClicked: style.apply()
        }
    }
}
