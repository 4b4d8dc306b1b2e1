// The units of a drive's cold-archive run as a tree growing left to right:
// the drive, the folders the run split, and every unit as a leaf, each card
// following its unit's state, joined by curved links. Drawn afresh from the
// published units on every change; it keeps nothing of its own.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: view
    objectName: "glacierizeTree"
    readonly property DriveState drives: AppState.drives
    readonly property var laid: GlacierKit.treeLayout(drives.glacierUnits,
                                                      GlacierKit.driveName(drives.externalDrives, drives.optimizeDrive))

    implicitWidth: 600
    implicitHeight: Math.max(160, Math.min(360, laid.height + 14))
    radius: 10
    color: Qt.rgba(Vesperin.vesperin.r, Vesperin.vesperin.g, Vesperin.vesperin.b, 0.5)
    border.width: 1
    border.color: Vesperin.char

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        contentWidth: view.laid.width + 12
        contentHeight: view.laid.height + 12
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        ScrollBar.horizontal: ScrollBar { policy: scroller.contentWidth > scroller.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Item {
            objectName: "treeDrawing"
            x: 6
            y: 6
            width: view.laid.width
            height: view.laid.height

            Canvas {
                id: links
                objectName: "treeLinks"
                anchors.fill: parent
                readonly property var lines: view.laid.links
                readonly property color ink: Vesperin.charBright
                onLinesChanged: requestPaint()
                onInkChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    ctx.strokeStyle = ink;
                    ctx.lineWidth = 1.3;
                    for (const l of lines) {
                        const mid = (l.x1 + l.x2) / 2;
                        ctx.beginPath();
                        ctx.moveTo(l.x1, l.y1);
                        ctx.bezierCurveTo(mid, l.y1, mid, l.y2, l.x2, l.y2);
                        ctx.stroke();
                    }
                }
            }
            Repeater {
                model: view.laid.nodes
                GlacierTreeCard {
                    required property var modelData
                    objectName: "treeCard:" + modelData.key
                    node: modelData
                    x: modelData.x
                    y: modelData.y - height / 2
                }
            }
        }
    }
}
