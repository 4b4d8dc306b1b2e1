// One file of the "Just made searchable" feed: its type tile, its name with
// how it was read, its summary or first text (or why there is none yet) and
// its first six tags and entities. Filled from a row of the results model.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: row
    required property var file
    required property string name
    required property string method
    required property bool embedded
    required property string body
    required property bool bodyIsNote
    required property var chips

    objectName: "feedRow:" + name
    // To a screen reader one entry of the list: the file by its name, then
    // how it was read, whether it can be found by meaning and what it says.
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name
    Accessible.description: [row.method, row.embedded ? "Searchable by meaning" : "", row.body]
                            .filter(part => part !== "").join(" · ")
    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: Vesperin.onyx
    border.width: 1
    border.color: Vesperin.char

    Row {
        id: content
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 11

        V2FileIcon {
            ext: row.file ? String(row.file.ext) : ""
            isDir: !!row.file && !!row.file.isDir
        }

        Column {
            id: texts
            width: content.width - 30 - content.spacing
            spacing: 6

            RowLayout {
                width: parent.width
                spacing: 6
                Text {
                    id: nameText
                    objectName: "feedName"
                    Layout.maximumWidth: texts.width - (methodPill.visible ? methodPill.implicitWidth + 6 : 0)
                                         - (meaningPill.visible ? meaningPill.implicitWidth + 6 : 0)
                    text: row.name
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                DotPill {
                    id: methodPill
                    objectName: "methodPill"
                    visible: row.method !== ""
                    text: row.method
                    tint: Vesperin.fgFaint
                }
                DotPill {
                    id: meaningPill
                    objectName: "meaningPill"
                    visible: row.embedded
                    text: "Meaning"
                    tint: Vesperin.aurora
                    filled: true
                }
                Item { Layout.fillWidth: true }
            }

            Text {
                objectName: "feedBody"
                width: parent.width
                text: row.body
                color: row.bodyIsNote ? Vesperin.fgFaint : Vesperin.fgMuted
                font.family: row.bodyIsNote ? Vesperin.mono : Vesperin.sans
                font.pixelSize: row.bodyIsNote ? 10 : 12
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                lineHeight: 1.15
            }

            FlowTags {
                objectName: "feedChips"
                width: parent.width
                tags: row.chips
            }
        }
    }
}
