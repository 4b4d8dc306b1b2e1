pragma ComponentBehavior: Bound
// A miniature of one premade page for the "Add a page" picker, drawn from
// bars and blocks in three colours: `ink` for headings, `soft` for body
// copy, `accent` for the brand's accent. The frame around it (112 points
// wide; 66 tall for slides, 118 for document pages) belongs to the picker.
import QtQuick

Item {
    id: swatch
    property string templateId
    property bool slides: false
    property color ink
    property color soft
    property color accent

    // The drawing area inside the 7-point padding.
    readonly property real areaW: width - 14
    readonly property real areaH: height - 14

    component Mark: Rectangle {
        radius: 1.5
    }

    clip: true

    Item {
        id: area
        x: 7; y: 7
        width: swatch.areaW
        height: swatch.areaH

        // Title blocks centred on the page: cover, section divider, title slide.
        Column {
            visible: swatch.templateId === "cover" || swatch.templateId === "section"
                     || swatch.templateId === "slide-title"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Repeater {
                model: swatch.templateId === "cover"
                       ? [[0.22, 6, "accent"], [0.78, 9, "ink"], [0.58, 9, "ink"], [0.44, 4, "soft"]]
                       : swatch.templateId === "section"
                         ? [[0.30, 18, "accent"], [0.66, 8, "ink"], [0.46, 4, "soft"]]
                         : [[0.18, 5, "accent"], [0.72, 8, "ink"], [0.40, 4, "soft"]]
                Mark {
                    required property var modelData
                    width: area.width * modelData[0]
                    height: modelData[1]
                    color: modelData[2] === "accent" ? swatch.accent : modelData[2] === "ink" ? swatch.ink : swatch.soft
                }
            }
        }

        // Two columns: body lines beside a callout (wider than the area; clipped).
        Column {
            visible: swatch.templateId === "twocol"
            spacing: 3
            Mark { width: area.width * 0.52; height: 6; color: swatch.ink }
            Row {
                spacing: 3
                Column {
                    spacing: 2
                    Repeater {
                        model: 6
                        Mark { width: area.width; height: 3; color: swatch.soft }
                    }
                }
                Column {
                    spacing: 3
                    Mark { width: 34; height: 22; color: swatch.soft; opacity: 0.5 }
                    Mark { width: 34; height: 18; color: swatch.accent; opacity: 0.5 }
                }
            }
        }

        // KPI dashboard: four tiles over two cards.
        Column {
            visible: swatch.templateId === "kpi"
            spacing: 3
            Mark { width: area.width * 0.52; height: 6; color: swatch.ink }
            Row {
                spacing: 3
                Repeater {
                    model: 4
                    Mark { width: (area.width - 9) / 4; height: 16; color: swatch.accent; opacity: 0.5 }
                }
            }
            Row {
                spacing: 3
                Repeater {
                    model: 2
                    Mark { width: (area.width - 3) / 2; height: 26; color: swatch.soft; opacity: 0.5 }
                }
            }
        }

        // Data table: a header bar over six rows of square cells.
        Column {
            visible: swatch.templateId === "table"
            spacing: 3
            Mark { width: area.width * 0.52; height: 6; color: swatch.ink }
            Mark { width: area.width; height: 4; color: swatch.accent }
            Repeater {
                model: 6
                Row {
                    spacing: 3
                    Repeater {
                        model: 4
                        Rectangle { width: (area.width - 9) / 4; height: 3; color: swatch.soft }
                    }
                }
            }
        }

        // Figure page: a heading, an image filling the rest, a caption.
        Item {
            visible: swatch.templateId === "figure"
            anchors.fill: parent
            Mark { id: figureHead; width: area.width * 0.52; height: 6; color: swatch.ink }
            Mark {
                anchors.top: figureHead.bottom; anchors.topMargin: 3
                anchors.bottom: figureCaption.top; anchors.bottomMargin: 3
                width: area.width
                color: swatch.soft; opacity: 0.6
            }
            Mark { id: figureCaption; anchors.bottom: parent.bottom; width: area.width * 0.42; height: 3; color: swatch.soft }
        }

        // Any other page (the content slide): a heading, two columns and an
        // accent block filling the rest.
        Item {
            visible: ["cover", "section", "twocol", "kpi", "table", "figure", "slide-title"].indexOf(swatch.templateId) < 0
            anchors.fill: parent
            Mark { id: slideHead; width: area.width * 0.44; height: 6; color: swatch.ink }
            Row {
                id: slideColumns
                anchors.top: slideHead.bottom; anchors.topMargin: 3
                spacing: 3
                Repeater {
                    model: 2
                    Mark { width: (area.width - 3) / 2; height: 14; color: swatch.soft; opacity: 0.5 }
                }
            }
            Mark {
                anchors.top: slideColumns.bottom; anchors.topMargin: 3
                anchors.bottom: parent.bottom
                width: area.width
                color: swatch.accent; opacity: 0.4
            }
        }
    }
}
