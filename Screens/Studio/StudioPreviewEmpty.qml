// The welcome of an empty document while no turn runs: what to do next —
// import a style guide, start a document (its page size), or describe the one
// wanted — with three example requests once a brand is chosen. Without a
// brand a new document can still be started; the import comes first.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: empty
    objectName: "studioPreviewEmpty"
    color: Vesperin.vesperin
    property StudioState studio: null
    signal newDocumentRequested()

    readonly property bool hasBrand: studio !== null && studio.brand !== null && studio.brand !== undefined
    readonly property var page: studio ? studio.page : null
    readonly property bool hasPage: page !== null && page !== undefined

    // One share of the free height above the content, two below it.
    Column {
        id: content
        x: (parent.width - width) / 2
        y: Math.max(12, (parent.height - height) / 3)
        width: Math.min(460, parent.width - 40)

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56; height: 56; radius: 14
            color: Vesperin.auroraSoft
            Symbol { anchors.centerIn: parent; name: "doc.text"; size: 22; color: Vesperin.aurora }
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "studioEmptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Build documents in your brand"
            color: Vesperin.fg
            font.family: Vesperin.sans; font.pixelSize: 18; font.weight: Font.DemiBold
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "studioEmptyExplanation"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.hasBrand
                  ? "Describe the document — the model writes it as branded HTML, live in this pane, and you refine it turn by turn."
                  : "Import a style guide (an HTML export from a Claude design, or a CSS file) to define the brand, then describe the document you want."
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 13
        }
        Item { width: 1; height: 18 }
        CTA {
            objectName: "studioImportStyleGuide"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !empty.hasBrand
            title: "Import style guide…"
            icon: "square.and.arrow.down"
            onClicked: empty.studio.importBrandKit()
        }
        // Without a brand the page size can still be chosen first; the
        // import stays the main step.
        Item { width: 1; height: 10; visible: !empty.hasBrand && !empty.hasPage }
        CTA {
            objectName: "studioNewDocument"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !empty.hasPage
            ghost: !empty.hasBrand
            title: "New document…"
            icon: "doc.badge.plus"
            onClicked: empty.newDocumentRequested()
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.hasBrand && empty.hasPage
            spacing: 6
            Symbol { name: "checkmark.circle.fill"; size: 10; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "studioEmptyDocLine"
                text: (empty.studio && empty.studio.docName !== "" ? empty.studio.docName : "Untitled document")
                      + " — " + (empty.hasPage ? empty.page.label : "")
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
        }
        Item { width: 1; height: 14; visible: empty.hasBrand }
        Column {
            objectName: "studioEmptyExamples"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.hasBrand
            spacing: 6
            Repeater {
                model: ["Turn the picked files into a one-page executive brief",
                        "Create a project status report with a KPI table",
                        "Make a client proposal cover page"]
                Row {
                    required property string modelData
                    spacing: 8
                    Symbol { name: "arrow.turn.down.right"; size: 10; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: parent.modelData
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans; font.pixelSize: 13
                    }
                }
            }
        }
    }
}
