// Tabs side by side, each a symbol and a title, the chosen one raised on the
// card colour. To the keys the strip is one stop, the chosen tab; the arrows,
// Home and End choose another (see PageTab).
//     SegmentTabs { tabs: [{key: "a", title: "A", icon: "doc"}, …]; current: view.tab; onChose: key => view.tab = key }
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Shell

Row {
    id: strip
    // The tabs, in order: {key, title, icon}.
    property var tabs: []
    // The key of the chosen tab.
    property string current
    // Each tab's object name is this followed by its key.
    property string namePrefix
    property real symbolSize: 10
    // Room above and below each tab's title, together.
    property real tabPadding: 14
    // The tab with `key` is to be chosen (a click, a press or the keys).
    signal chose(string key)

    spacing: 4
    Accessible.role: Accessible.PageTabList

    Repeater {
        model: strip.tabs
        PageTab {
            id: tab
            required property var modelData
            required property int index
            readonly property bool shown: strip.current === modelData.key
            objectName: strip.namePrefix + modelData.key
            tabIndex: index
            chosen: shown
            Accessible.name: modelData.title
            onChose: i => strip.chose(strip.tabs[i].key)
            width: (strip.width - strip.spacing * (strip.tabs.length - 1)) / Math.max(1, strip.tabs.length)
            height: label.implicitHeight + strip.tabPadding
            radius: 7
            color: tab.shown ? Vesperin.onyx : "transparent"
            border.width: 1
            border.color: tab.shown ? Vesperin.char : "transparent"
            Row {
                id: label
                anchors.centerIn: parent
                spacing: 5
                Symbol {
                    name: tab.modelData.icon
                    size: strip.symbolSize
                    color: tab.shown ? Vesperin.aurora : Vesperin.fgFaint
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: tab.modelData.title
                    color: tab.shown ? Vesperin.fg : Vesperin.fgMuted
                    font.family: Vesperin.sans; font.pixelSize: 11; font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.chose(tab.modelData.key)
            }
        }
    }
}
