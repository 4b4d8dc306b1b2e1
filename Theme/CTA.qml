// The call-to-action button: filled accent (primary) or outlined (ghost),
// regular or small, optionally stretched to the full width offered.
import QtQuick
import Korvane.Shell

Pressable {
    id: cta
    property string title
    property string icon
    property bool ghost: false
    property bool small: false
    property bool block: false
    property bool disabled: false
    readonly property bool hover: mouse.containsMouse && !disabled
    signal clicked()

    // Off, it is drawn in the page's quiet colours rather than its accent,
    // so a filled button cannot pass for one that acts.
    readonly property color ink: disabled ? Qt.rgba(Vesperin.fgFaint.r, Vesperin.fgFaint.g, Vesperin.fgFaint.b, 0.5)
                                          : ghost ? (hover ? Vesperin.aurora : Vesperin.fg) : Vesperin.onAccent

    implicitWidth: row.implicitWidth + 2 * (small ? 14 : 20)
    implicitHeight: row.implicitHeight + 2 * (small ? 9 : 13)
    width: block && parent ? parent.width : implicitWidth
    height: implicitHeight

    // A button to assistive technologies, pressed as a click is.
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.focusable: true
    acts: !disabled
    onActivated: clicked()
    ringRadius: small ? 9 : 10

    Rectangle {
        anchors.fill: parent
        radius: cta.small ? 9 : 10
        color: cta.ghost ? (cta.hover ? Vesperin.auroraSoft : "transparent")
                         : cta.disabled ? Vesperin.onyx
                         : (cta.hover ? (Vesperin.dark ? "#0FB089" : "#084FB4") : Vesperin.aurora)
        border.width: cta.ghost || cta.disabled ? 1 : 0
        border.color: cta.hover ? Vesperin.aurora : cta.disabled && !cta.ghost ? Vesperin.char : Vesperin.charBright
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: cta.small ? 7 : 9
        Symbol {
            visible: cta.icon !== ""
            name: cta.icon
            size: cta.small ? 13 : 15
            weight: 1.15
            color: cta.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: cta.title
            color: cta.ink
            font.family: Vesperin.sans
            font.pixelSize: cta.small ? 13 : 14
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: !cta.disabled
        enabled: !cta.disabled
        cursorShape: cta.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: cta.clicked()
    }
}
