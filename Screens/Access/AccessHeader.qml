// The screen's header: how many files assistants may read (the count in the
// accent), the line under it, and the pill saying whether access is on.
import QtQuick
import Korvane.Theme
import Korvane.Shell

Item {
    id: header
    readonly property BridgeState bridge: AppState.bridge
    readonly property AccessState access: AppState.access
    readonly property int count: AppState.access.nominatedCount
    readonly property bool accessOn: header.bridge.mcpEnabled

    implicitHeight: Math.max(titles.implicitHeight, pill.height)

    Column {
        id: titles
        anchors.left: parent.left
        anchors.right: pill.left; anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        spacing: 8
        Text {
            objectName: "accessTitle"
            // The whole sentence as words, for reading back.
            readonly property string plainText: header.access.headerTitle(header.count)
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: "Your assistant can read <font color=\"" + Vesperin.aurora + "\">" + Format.groupedText(header.count)
                  + "</font>" + header.access.filesSuffix(header.count)
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 28; font.weight: Font.Bold; font.letterSpacing: -0.7
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Everything else on this computer stays invisible to it. Three things control that."
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 14
        }
    }

    Rectangle {
        id: pill
        objectName: "accessPill"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: pillRow.implicitWidth + 30
        height: pillRow.implicitHeight + 20
        radius: height / 2
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.charBright
        readonly property color stateColor: header.accessOn ? Vesperin.emerald : Vesperin.fgFaint
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 8
            Item {
                width: 8; height: 8
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    anchors.centerIn: parent
                    width: 14; height: 14; radius: 7
                    color: Qt.rgba(pill.stateColor.r, pill.stateColor.g, pill.stateColor.b, 0.25)
                }
                Rectangle {
                    objectName: "accessPillDot"
                    anchors.fill: parent
                    radius: 4
                    color: pill.stateColor
                }
            }
            Text {
                objectName: "accessPillText"
                anchors.verticalCenter: parent.verticalCenter
                text: header.access.statusPill(header.accessOn, header.count)
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 12; font.weight: Font.DemiBold
            }
        }
    }
}
