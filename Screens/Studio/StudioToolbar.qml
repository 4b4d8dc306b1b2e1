// The row above the studio's preview: the brand tile, the document's title
// and summary line, then the document commands at the right end: Projects
// always, and once a version exists the version steps, the Preview / HTML
// switch, the navigator toggle, Edit, Export PDF, HTML and New.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Rectangle {
    id: bar
    required property StudioScreenController controller
    // The version steps' cluster, for the history popup to hang from.
    readonly property Item historyAnchor: history

    color: Vesperin.char
    onWidthChanged: Qt.callLater(commands.fit)
    implicitHeight: Math.max(30, titleBlock.implicitHeight, commands.implicitHeight) + 22

    Rectangle {
        id: brandTile
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 30; height: 30; radius: 8
        color: Vesperin.auroraSoft
        Symbol { anchors.centerIn: parent; name: "paintbrush.pointed"; size: 13; color: Vesperin.aurora }
    }

    Column {
        id: titleBlock
        anchors.left: brandTile.right; anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(80, Math.min(340, commands.x - 10 - x))
        spacing: 2

        TextField {
            id: title
            objectName: "studioTitleField"
            Accessible.name: "Document title"
            width: parent.width
            padding: 0
            leftPadding: 0
            background: null
            placeholderText: "Untitled document"
            placeholderTextColor: Vesperin.fgMuted
            color: Vesperin.fg
            selectionColor: Vesperin.auroraSoft
            font.family: Vesperin.sans; font.pixelSize: 15; font.weight: Font.DemiBold
            text: bar.controller.titleDraft
            hoverEnabled: true
            ToolTip.visible: hovered && !activeFocus
            ToolTip.text: "Rename the document"
            ToolTip.delay: 500
            onTextEdited: bar.controller.titleDraft = text
            onActiveFocusChanged: bar.controller.titleFocused = activeFocus
            // Return commits the name by giving the keys on, ringed, to the
            // control after the field, as Tab would (losing them commits it).
            onAccepted: {
                const next = title.nextItemInFocusChain(true);
                if (next && next !== title)
                    next.forceActiveFocus(Qt.TabFocusReason);
                else
                    bar.forceActiveFocus();
            }
        }
        Text {
            objectName: "studioHeaderLine"
            width: parent.width
            text: bar.controller.headerLine
            color: Vesperin.fgMuted
            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 0.5
            elide: Text.ElideRight
        }
    }

    // The pills' labels (and the projects count), measured apart: what the
    // row needs on top of its compact width.
    Row {
        id: labels
        visible: false
        onImplicitWidthChanged: Qt.callLater(commands.fit)
        Repeater {
            model: {
                const out = bar.controller.versionControlsShown
                          ? ["Projects", bar.controller.editLabel, "Export PDF", "HTML", "New"] : ["Projects"];
                if (bar.controller.projectCount > 0)
                    out.push(String(bar.controller.projectCount));
                return out;
            }
            Text {
                required property string modelData
                text: modelData
                rightPadding: 5
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
        }
    }
    Text {
        id: exportMeasure
        visible: false
        text: "Export PDF"
        rightPadding: 5
        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
    }
    Row {
        id: commands
        anchors.right: parent.right; anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        readonly property bool full: bar.controller.versionControlsShown
        // The pills drop their labels when the title would get less than
        // 160 points beside the labelled row: first all but Export PDF (the
        // document's way out, which a newcomer looks for by its name), then
        // that one too. Decided after each layout (a binding would read its
        // own result through the row's width).
        property int squeeze: 0 // 0: every label, 1: Export PDF's only, 2: none
        readonly property bool compact: squeeze > 0
        function fit() {
            const exportLabel = full ? exportMeasure.implicitWidth : 0;
            const shownLabels = squeeze === 0 ? labels.implicitWidth : squeeze === 1 ? exportLabel : 0;
            const bare = implicitWidth - shownLabels;
            const room = bar.width - (titleBlock.x + 160 + 10 + 18);
            const want = bare + labels.implicitWidth <= room ? 0 : (full && bare + exportLabel <= room ? 1 : 2);
            if (want !== squeeze)
                squeeze = want;
        }
        onImplicitWidthChanged: Qt.callLater(fit)

        StudioPill {
            compact: commands.compact
            objectName: "studioProjectsPill"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "tray.full"
            label: "Projects"
            count: bar.controller.projectCount
            help: "Saved projects — reopen, clone, or start from one"
            accent: bar.controller.showProjects
            enabled: bar.controller.canProjects
            onClicked: bar.controller.toggleProjects()
        }

        StudioCluster {
            objectName: "studioVersionCluster"
            visible: commands.full
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            StudioToolButton {
                objectName: "studioPreviousVersion"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.uturn.backward"
                help: "Previous version"
                enabled: bar.controller.canPrevious
                onClicked: bar.controller.previousVersion()
            }
            AbstractButton {
                id: history
                objectName: "studioVersionHistory"
                Accessible.name: "Version history, " + bar.controller.versionLabel
                anchors.verticalCenter: parent.verticalCenter
                enabled: bar.controller.canHistory
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: "Version history — preview any version, restore to branch from it"
                ToolTip.delay: 500
                readonly property color ink: bar.controller.showVersions ? Vesperin.aurora : Vesperin.fgFaint
                implicitWidth: Math.max(44, historyRow.implicitWidth + 6)
                implicitHeight: 22
                background: Item {}
                contentItem: Item {
                    Row {
                        id: historyRow
                        anchors.centerIn: parent
                        spacing: 3
                        Text {
                            objectName: "studioVersionLabel"
                            text: bar.controller.versionLabel
                            color: history.ink
                            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Symbol { name: "clock.arrow.circlepath"; size: 8; color: history.ink; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                onClicked: bar.controller.openVersions()
            }
            StudioToolButton {
                objectName: "studioNextVersion"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.uturn.forward"
                help: "Next version"
                enabled: bar.controller.canNext
                onClicked: bar.controller.nextVersion()
            }
        }

        StudioCluster {
            visible: commands.full
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            StudioViewChip {
                objectName: "studioPreviewChip"
                title: "Preview"
                symbol: "eye"
                on: !bar.controller.showSource
                enabled: bar.controller.canSwitchView
                onClicked: bar.controller.showPreview()
            }
            StudioViewChip {
                objectName: "studioSourceChip"
                title: "HTML"
                symbol: "chevron.left.forwardslash.chevron.right"
                on: bar.controller.showSource
                enabled: bar.controller.canSwitchView
                onClicked: bar.controller.showHTMLSource()
            }
        }

        StudioCluster {
            visible: commands.full
            anchors.verticalCenter: parent.verticalCenter
            fill: bar.controller.showNavigator ? Vesperin.auroraSoft : Vesperin.onyx
            StudioToolButton {
                objectName: "studioNavigatorToggle"
                symbol: "sidebar.right"
                help: bar.controller.navigatorHelp
                onClicked: bar.controller.toggleNavigator()
            }
        }

        StudioPill {
            compact: commands.compact
            objectName: "studioEditPill"
            visible: commands.full
            anchors.verticalCenter: parent.verticalCenter
            symbol: bar.controller.editSymbol
            label: bar.controller.editLabel
            help: bar.controller.editHelp
            solid: bar.controller.editing
            enabled: bar.controller.canEdit
            onClicked: bar.controller.toggleEditing()
        }
        StudioPill {
            compact: commands.squeeze === 2
            objectName: "studioExportPDFPill"
            visible: commands.full
            anchors.verticalCenter: parent.verticalCenter
            symbol: "square.and.arrow.down"
            label: "Export PDF"
            help: "Save the document as a print-ready PDF"
            accent: true
            enabled: bar.controller.canExport
            onClicked: bar.controller.exportPDF()
        }
        StudioPill {
            compact: commands.compact
            objectName: "studioExportHTMLPill"
            visible: commands.full
            anchors.verticalCenter: parent.verticalCenter
            symbol: "doc.text"
            label: "HTML"
            help: "Save the raw HTML file"
            enabled: bar.controller.canExport
            onClicked: bar.controller.exportHTML()
        }
        StudioPill {
            compact: commands.compact
            objectName: "studioNewPill"
            visible: commands.full
            anchors.verticalCenter: parent.verticalCenter
            symbol: "plus"
            label: "New"
            help: "Start a new document — the current one stays in Projects"
            enabled: bar.controller.canStartNew
            onClicked: bar.controller.newDocument()
        }
    }
}
