// A pop-up menu picker of the Slack views: shows the current choice and, when
// pressed, a menu of all the choices with a check at the current one.
// `currentIndex` -1 shows no choice.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQml.Models
import Korvane.Theme
import Korvane.Shell

AbstractButton {
    id: picker
    property var choices: []
    property int currentIndex: -1
    // What it chooses (the title shown beside it), read out before the choice.
    property string title
    readonly property string currentText: currentIndex >= 0 && currentIndex < choices.length ? String(choices[currentIndex]) : ""
    signal chosen(int index)

    // As a menu choice does (tests call it directly).
    function choose(index) {
        if (index >= 0 && index < choices.length)
            picker.chosen(index);
    }

    Accessible.name: picker.title === "" ? (picker.currentText !== "" ? picker.currentText : "Choose")
                                         : picker.title + ", " + (picker.currentText !== "" ? picker.currentText : "none")
    implicitWidth: 130
    implicitHeight: 28
    leftPadding: 10
    rightPadding: 8
    hoverEnabled: true
    onClicked: menu.popup(picker, 0, picker.height + 4)

    background: Rectangle {
        radius: 7
        color: Vesperin.onyx
        border.width: 1
        border.color: picker.hovered || menu.visible ? Vesperin.aurora : Vesperin.charBright
    }
    contentItem: Item {
        implicitHeight: label.implicitHeight
        Text {
            id: label
            objectName: "menuPickerText"
            width: parent.width - chevron.width - 6
            anchors.verticalCenter: parent.verticalCenter
            text: picker.currentText
            elide: Text.ElideRight
            color: Vesperin.fg
            font.family: Vesperin.sans
            font.pixelSize: 12
        }
        Symbol {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.up.chevron.down"
            size: 11
            color: Vesperin.fgMuted
        }
    }

    BarMenu {
        id: menu
        name: picker.title !== "" ? picker.title : "Choose"
        startIndex: picker.currentIndex
        Instantiator {
            model: picker.choices
            // Like the menus' entries, with a column for the check so the
            // choices line up.
            delegate: MenuItem {
                id: entry
                required property int index
                required property var modelData
                objectName: "menuEntry:" + String(modelData)
                text: String(modelData)
                Accessible.name: entry.text
                Accessible.checkable: true
                Accessible.checked: entry.index === picker.currentIndex
                implicitHeight: 30
                implicitWidth: Math.max(120, check.width + entryLabel.implicitWidth + 30)
                onTriggered: picker.choose(index)
                contentItem: Item {
                    Symbol {
                        id: check
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.index === picker.currentIndex
                        name: "checkmark"
                        size: 12
                        color: Vesperin.aurora
                    }
                    Text {
                        id: entryLabel
                        x: 4 + 12 + 9
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.text
                        color: Vesperin.fg
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: entry.highlighted ? Vesperin.auroraSoft : "transparent"
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
