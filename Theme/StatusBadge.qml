// A tiny upper-case tag: "IDX", "AI", "MCP" or "SNAP".
import QtQuick
import Korvane.Shell

Rectangle {
    id: badge
    // "idx", "ai", "mcp" or "snap"
    property string kind: "idx"
    property bool dim: false

    readonly property color tint: kind === "idx" ? Vesperin.fgMuted : kind === "snap" ? Vesperin.sky : Vesperin.aurora
    readonly property string label: ({ idx: "IDX", ai: "AI", mcp: "MCP", snap: "SNAP" })[kind] || ""

    implicitWidth: row.implicitWidth + 12
    implicitHeight: 16
    radius: 3
    color: kind === "idx" ? Vesperin.onyx : Qt.rgba(tint.r, tint.g, tint.b, 0.12)
    border.width: 1
    border.color: kind === "idx" ? Vesperin.char : Qt.rgba(tint.r, tint.g, tint.b, 0.45)
    opacity: dim ? 0.5 : 1
    clip: true

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Item {
            visible: badge.kind !== "idx"
            width: 4
            height: 4
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                visible: badge.kind === "mcp"
                anchors.centerIn: parent
                width: 9; height: 9; radius: 4.5
                color: Vesperin.auroraGlow
            }
            Rectangle { anchors.fill: parent; radius: 2; color: badge.tint }
        }
        Text {
            text: badge.label
            color: badge.tint
            font.family: Vesperin.mono
            font.pixelSize: 9
            font.weight: Font.Medium
            font.letterSpacing: 0.7
            font.capitalization: Font.AllUppercase
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
