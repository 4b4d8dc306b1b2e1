// The detail pane of one indexed file or folder: what it is, where it lives,
// what the index knows of it (analysis, entities, the user's own tags, photo
// metadata), its Glacier and sharing state, and one-click actions on it.
// Two forms: the drawer (380 wide at the trailing edge over a dimmed
// backdrop, shown while AppState.detail.detailFile is set; a tap on the backdrop or
// the close button closes it) and the inline form (FileDetailPane: no
// backdrop, no close button, the full width, topped by a large preview).
// The pane owns no data: AppState.detail works out every text it shows.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Search
import Korvane.Shell

Item {
    id: drawer
    readonly property FileActions fileActions: AppState.fileActions
    objectName: inline ? "fileDetailPane" : "detailDrawer"
    property bool inline: false
    readonly property FindState find: AppState.find
    readonly property DetailState detail: AppState.detail
    // The drawer shows the detail file; the inline pane the selected file.
    readonly property var shown: inline ? find.selectedFileObj : detail.detailFile
    readonly property string shownPath: shown === null ? "" : shown.path
    readonly property DriveState drives: AppState.drives
    // Everything the pane shows, worked out by the detail state.
    readonly property var view: inline ? detail.selectionView : detail.view
    // The add-tag field's text lives with the view.
    property string newTag: ""

    visible: shown !== null

    // The drawer to a screen reader: a dialog named for the file it shows.
    Accessible.role: drawer.inline ? Accessible.Pane : Accessible.Dialog
    Accessible.name: drawer.shown === null ? "" : "Details of " + drawer.shown.name

    // Opened by a key, the drawer takes the keys on its close button,
    // ringed; opened by the pointer, they stay where they were (a clicked
    // file's row, whose arrows go on moving the selection). Once they come
    // into it, the screen beneath is out of reach until it closes (its screen
    // disables it while keysInside), so Tab goes round the drawer and the
    // bar. Closing, it gives them back to the control that had them before,
    // unless a popup holds them.
    KeyFocus { id: keyFocus }
    // Where the keys were while the drawer was shut.
    property Item keysBefore: null
    readonly property Item keysAt: drawer.Window.activeFocusItem
    property bool keysInside: false
    onKeysAtChanged: {
        if (drawer.inline || !drawer.keysAt)
            return;
        if (drawer.detail.detailFile === null)
            drawer.keysBefore = drawer.keysAt;
        else if (drawer.visible && keyFocus.holds(drawer))
            drawer.keysInside = true;
    }
    onVisibleChanged: {
        if (drawer.inline)
            return;
        if (!drawer.visible)
            drawer.keysInside = false;
        Qt.callLater(drawer.visible ? drawer.takeKeys : drawer.giveKeysBack);
    }
    function takeKeys() {
        if (drawer.visible && ShellKit.lastInputWasKey())
            keyFocus.give(closeArea);
    }
    function giveKeysBack() {
        const back = drawer.keysBefore;
        if (drawer.visible || (drawer.keysAt && !keyFocus.holds(drawer)))
            return;
        if (back && back.visible && back.enabled)
            keyFocus.give(back);
    }

    // Return in the drawer's fields is theirs alone: the text fields pass it
    // on once they used it, and the screen under the drawer would open the
    // selected file on it.
    Keys.onReturnPressed: event => event.accepted = true
    Keys.onEnterPressed: event => event.accepted = true

    function submitTag() {
        detail.addDetailTag(shown.row, newTag);
        newTag = "";
    }
    // A folder's size and file count are walked when it comes on screen.
    function requestFacts() {
        if (shown !== null && shown.isDir)
            detail.requestDetailFolderFacts(shown.row);
    }
    onShownPathChanged: requestFacts()
    Component.onCompleted: requestFacts()

    Rectangle {
        objectName: "detailBackdrop"
        visible: !drawer.inline
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea {
            anchors.fill: parent
            onClicked: drawer.detail.closeDetail()
            // The second press of the double click that opened the drawer
            // lands here: it closes nothing.
            onDoubleClicked: {}
        }
    }

    Rectangle {
        id: paneBox
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: drawer.inline ? parent.width : 380
        color: Vesperin.rail
        // Clicks inside the pane never reach the backdrop.
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.left: parent.left
            width: 1
            height: parent.height
            color: Vesperin.charBright
        }

        Flickable {
            id: flick
            FocusReveal { flickable: flick }
            objectName: "detailScroll"
            anchors.fill: parent
            contentHeight: column.implicitHeight + 44
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: 22
                y: 22
                width: flick.width - 44
                spacing: 0
                visible: drawer.view !== null
                readonly property var f: drawer.shown === null ? ({}) : drawer.shown
                readonly property var v: drawer.view === null ? ({}) : drawer.view

                // 1. The large preview of the inline form.
                Rectangle {
                    visible: drawer.inline
                    Layout.fillWidth: true
                    Layout.preferredHeight: 210
                    Layout.bottomMargin: 16
                    radius: 12
                    color: Vesperin.vesperin
                    border.width: 1
                    border.color: Vesperin.char
                    clip: true
                    Symbol {
                        visible: !!column.f.isDir
                        anchors.centerIn: parent
                        name: "folder.fill"
                        size: 72
                        weight: 0.7
                        color: Vesperin.sky
                    }
                    ThumbnailView {
                        visible: !column.f.isDir && drawer.inline
                        anchors.fill: parent
                        anchors.margins: 16
                        file: column.f
                        pixel: 560
                    }
                }

                // 2. Header: the file's picture and the close button.
                RowLayout {
                    visible: !drawer.inline
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                    V2Thumb { file: column.f; big: true }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        objectName: "detailClose"
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 26
                        implicitHeight: 26
                        radius: 7
                        color: "transparent"
                        border.width: 1
                        border.color: Vesperin.char
                        Symbol {
                            anchors.centerIn: parent
                            name: "xmark"
                            size: 12
                            color: Vesperin.fgMuted
                        }
                        PressArea {
                            id: closeArea
                            objectName: "detailCloseArea"
                            Accessible.name: "Close"
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onActivated: drawer.detail.closeDetail()
                        }
                        HoverHandler { id: closeHover }
                        ToolTip.visible: closeHover.hovered
                        ToolTip.text: "Close"
                    }
                }

                // 3, 4. Name and full path.
                Text {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    text: column.f.name || ""
                    wrapMode: Text.Wrap
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 17; font.weight: Font.DemiBold
                }
                Text {
                    objectName: "detailPath"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: column.f.path || ""
                    wrapMode: Text.WrapAnywhere
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                }

                // 5. Facts.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 18
                    spacing: 16
                    Repeater {
                        model: column.v.facts || []
                        delegate: ColumnLayout {
                            id: factCol
                            required property var modelData
                            objectName: "fact:" + modelData.label
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            spacing: 7
                            Text {
                                Layout.fillWidth: true
                                text: factCol.modelData.label.toUpperCase()
                                color: Vesperin.fgFaint
                                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1
                            }
                            Text {
                                objectName: "factValue"
                                Layout.fillWidth: true
                                text: factCol.modelData.value
                                elide: Text.ElideRight
                                color: Vesperin.fg
                                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                            }
                        }
                    }
                }

                // 6. Glacier card.
                Rectangle {
                    objectName: "glacierCard"
                    visible: !!column.v.archived
                    Layout.fillWidth: true
                    Layout.topMargin: 14
                    implicitHeight: glacierRow.implicitHeight + 24
                    radius: 10
                    color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.08)
                    border.width: 1
                    border.color: Qt.rgba(Vesperin.sky.r, Vesperin.sky.g, Vesperin.sky.b, 0.3)
                    RowLayout {
                        id: glacierRow
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 10
                        Symbol {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 13
                            Layout.preferredHeight: 13
                            name: "snowflake"
                            size: 13
                            color: Vesperin.sky
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                text: "Archived in Glacier"
                                color: Vesperin.sky
                                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "The file's bytes live in a compressed bundle on the drive. Restore it to its original location."
                                wrapMode: Text.Wrap
                                color: Vesperin.fgMuted
                                font.family: Vesperin.sans; font.pixelSize: 11
                            }
                        }
                        Item { Layout.minimumWidth: 6 }
                        CTA {
                            objectName: "restoreButton"
                            small: true
                            title: column.v.restoreTitle || "Restore"
                            icon: "tray.and.arrow.down"
                            disabled: column.v.restoreEnabled === false
                            onClicked: drawer.drives.restoreArchivedFile(drawer.shown)
                        }
                    }
                }

                // 7. First action row.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 18
                    spacing: 8
                    ActionTile {
                        symbol: "arrow.up.forward.app"; title: "Open"
                        onClicked: drawer.fileActions.open(drawer.shown.row)
                    }
                    ActionTile {
                        symbol: "eye"; title: "Preview"
                        onClicked: Preview.toggle(drawer.shownPath)
                    }
                    ActionTile {
                        symbol: "folder"; title: "Show in Files"
                        onClicked: drawer.fileActions.showInFiles(drawer.shownPath)
                    }
                }

                // 9. A folder or an unindexed file: only "Copy path".
                RowLayout {
                    visible: !column.v.fullActions
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 8
                    ActionTile {
                        symbol: "link"; title: "Copy path"
                        onClicked: drawer.copyPath()
                    }
                }

                // 8. An indexed file.
                ColumnLayout {
                    objectName: "detailIndexedGroup"
                    visible: !!column.v.fullActions
                    Layout.fillWidth: true
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        spacing: 8
                        ActionTile {
                            symbol: "archivebox"; title: "Compress"
                            // The sheet gets this one file as its list, whatever Find has ticked.
                            onClicked: AppState.compression.openCompressSheetFor([drawer.shown])
                        }
                        ActionTile {
                            symbol: "link"; title: "Copy path"
                            onClicked: drawer.copyPath()
                        }
                        ActionTile {
                            symbol: "square.and.arrow.up"; title: "Send…"
                            onClicked: drawer.fileActions.sendFile(drawer.shown.row)
                        }
                    }

                    CTA {
                        objectName: "detailShare"
                        Layout.fillWidth: true
                        Layout.topMargin: 22
                        block: true
                        icon: "point.3.connected.trianglepath.dotted"
                        title: column.v.shareTitle || ""
                        ghost: !!column.v.shared
                        onClicked: AppState.access.toggleNominate(drawer.shown.row)
                    }

                    // Preparation line.
                    RowLayout {
                        visible: column.v.prep === "enriching"
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        spacing: 9
                        BusyIndicator { Layout.preferredWidth: 16; Layout.preferredHeight: 16; running: parent.visible }
                        Text {
                            Layout.fillWidth: true
                            text: "Reading this file on-device…"
                            color: Vesperin.aurora
                            font.family: Vesperin.sans; font.pixelSize: 13
                        }
                    }
                    CTA {
                        objectName: "detailPrep"
                        visible: column.v.prep === "button"
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        block: true
                        ghost: true
                        icon: "sparkles"
                        title: "Prep for AI"
                        onClicked: drawer.detail.enrichDetailFile(drawer.shown.row)
                    }

                    // AI ANALYSIS.
                    RowLayout {
                        Layout.topMargin: 22
                        Layout.bottomMargin: 9
                        spacing: 8
                        Text {
                            text: "AI ANALYSIS"
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1.2
                        }
                        DotPill {
                            visible: (column.v.method || "") !== ""
                            text: column.v.method || ""
                            tint: Vesperin.fgFaint
                        }
                    }
                    Rectangle {
                        objectName: "detailSummary"
                        visible: column.v.body === "summary"
                        Layout.fillWidth: true
                        implicitHeight: summaryText.implicitHeight + 26
                        radius: 10
                        color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.04)
                        border.width: 1
                        border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.25)
                        Text {
                            id: summaryText
                            x: 13
                            y: 13
                            width: parent.width - 26
                            text: column.v.body === "summary" ? column.v.bodyText : ""
                            wrapMode: Text.Wrap
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 19
                            color: Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 13
                        }
                    }
                    Text {
                        objectName: "detailNote"
                        visible: column.v.body === "note"
                        Layout.fillWidth: true
                        text: column.v.body === "note" ? column.v.bodyText : ""
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 18
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans; font.pixelSize: 13
                    }

                    // Deep analysis control.
                    RowLayout {
                        objectName: "detailDeepRunning"
                        visible: column.v.deep === "running"
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        spacing: 9
                        BusyIndicator { Layout.preferredWidth: 16; Layout.preferredHeight: 16; running: parent.visible }
                        Text {
                            Layout.fillWidth: true
                            text: column.v.deep === "running" ? column.v.deepLine : ""
                            wrapMode: Text.Wrap
                            color: Vesperin.aurora
                            font.family: Vesperin.sans; font.pixelSize: 13
                        }
                    }
                    Rectangle {
                        objectName: "detailDeepReason"
                        visible: column.v.deep === "reason"
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        implicitHeight: reasonRow.implicitHeight + 20
                        radius: 10
                        color: Qt.rgba(Vesperin.fgFaint.r, Vesperin.fgFaint.g, Vesperin.fgFaint.b, 0.05)
                        border.width: 1
                        border.color: Qt.rgba(Vesperin.fgFaint.r, Vesperin.fgFaint.g, Vesperin.fgFaint.b, 0.22)
                        RowLayout {
                            id: reasonRow
                            x: 13
                            y: 10
                            width: parent.width - 26
                            spacing: 7
                            Symbol {
                                Layout.preferredWidth: 12; Layout.preferredHeight: 12
                                name: "lock.fill"; size: 12; color: Vesperin.fgFaint
                            }
                            Text {
                                Layout.fillWidth: true
                                text: column.v.deep === "reason" ? column.v.deepLine : ""
                                wrapMode: Text.Wrap
                                color: Vesperin.fgFaint
                                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                            }
                        }
                        HoverHandler { id: reasonHover }
                        ToolTip.visible: reasonHover.hovered
                        ToolTip.text: column.v.deepLine || ""
                    }
                    Rectangle {
                        id: deepButton
                        objectName: "detailDeepButton"
                        visible: column.v.deep === "button"
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        implicitHeight: deepRow.implicitHeight + 20
                        radius: 10
                        color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, deepHover.hovered ? 0.12 : 0.06)
                        border.width: 1
                        border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.3)
                        RowLayout {
                            id: deepRow
                            x: 13
                            y: 10
                            width: parent.width - 26
                            spacing: 7
                            Symbol {
                                Layout.preferredWidth: 13; Layout.preferredHeight: 13
                                name: "sparkles.rectangle.stack"; size: 13; color: Vesperin.aurora
                            }
                            Text {
                                objectName: "detailDeepTitle"
                                text: column.v.deepButton || ""
                                color: Vesperin.aurora
                                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
                            }
                            Item { Layout.fillWidth: true }
                        }
                        PressArea {
                            Accessible.name: "Enrich more"
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onActivated: drawer.detail.deepDiveDetail(drawer.shown.row)
                        }
                        HoverHandler { id: deepHover }
                        ToolTip.visible: deepHover.hovered
                        ToolTip.text: "Spend more on-device compute to enrich this file's summary and findings"
                    }

                    // Deep text.
                    Rectangle {
                        objectName: "detailDeepText"
                        visible: !!column.v.deepTextHere
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        implicitHeight: deepText.implicitHeight + 26
                        radius: 10
                        color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.05)
                        border.width: 1
                        border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.25)
                        TextEdit {
                            id: deepText
                            x: 13
                            y: 13
                            width: parent.width - 26
                            text: column.v.deepText || ""
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Vesperin.fg
                            selectionColor: Vesperin.auroraSoft
                            selectedTextColor: Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 13
                        }
                    }

                    // Entities.
                    SectionHeader {
                        visible: (column.v.entities || []).length > 0
                        text: "TAGS · ENTITIES"
                    }
                    FlowTags {
                        objectName: "detailEntities"
                        Layout.fillWidth: true
                        keepWithin: column.width
                        tags: column.v.entities || []
                    }

                    // The user's own tags.
                    SectionHeader { text: "YOUR TAGS" }
                    FlowChips {
                        objectName: "detailUserTags"
                        Layout.fillWidth: true
                        tags: column.v.userTags || []
                        onRemove: tag => drawer.detail.removeDetailTag(drawer.shown.row, tag)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        spacing: 8
                        TextField {
                            id: tagField
                            objectName: "detailTagField"
                            Layout.fillWidth: true
                            Accessible.name: "Add a tag"
                            placeholderText: "Add a tag…"
                            placeholderTextColor: Vesperin.fgFaint
                            text: drawer.newTag
                            // (Typed, or set outright by a screen reader or
                            // another assistive tool.)
                            onTextChanged: drawer.newTag = text
                            onAccepted: drawer.submitTag()
                            color: Vesperin.fg
                            font.family: Vesperin.sans; font.pixelSize: 13
                            leftPadding: 11; rightPadding: 11; topPadding: 8; bottomPadding: 8
                            background: Rectangle {
                                radius: 8
                                color: Vesperin.vesperin
                                border.width: 1
                                border.color: Vesperin.char
                            }
                        }
                        Rectangle {
                            id: plus
                            objectName: "detailTagAdd"
                            readonly property bool enabledNow: drawer.newTag.replace(/^[ \t]+|[ \t]+$/g, "") !== ""
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 8
                            color: "transparent"
                            opacity: enabledNow ? 1 : 0.4
                            border.width: 1
                            border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.4)
                            Symbol { anchors.centerIn: parent; name: "plus"; size: 12; weight: 2; color: Vesperin.aurora }
                            PressArea {
                                Accessible.name: "Add tag"
                                anchors.fill: parent
                                enabled: plus.enabledNow
                                cursorShape: Qt.PointingHandCursor
                                onActivated: drawer.submitTag()
                            }
                            HoverHandler { id: plusHover }
                            ToolTip.visible: plusHover.hovered
                            ToolTip.text: "Add tag"
                        }
                    }

                    // Photo.
                    SectionHeader {
                        visible: !!column.v.hasPhoto
                        text: "PHOTO"
                        Layout.topMargin: 18
                    }
                    Rectangle {
                        objectName: "detailPhoto"
                        visible: !!column.v.hasPhoto
                        Layout.fillWidth: true
                        implicitHeight: photoRows.implicitHeight + 8
                        radius: 10
                        color: Vesperin.onyx
                        border.width: 1
                        border.color: Vesperin.char
                        ColumnLayout {
                            id: photoRows
                            x: 13
                            y: 4
                            width: parent.width - 26
                            spacing: 0
                            Repeater {
                                model: column.v.photo || []
                                delegate: RowLayout {
                                    id: metaRow
                                    required property var modelData
                                    objectName: "photoRow:" + modelData.label
                                    Layout.fillWidth: true
                                    Layout.topMargin: 7
                                    Layout.bottomMargin: 7
                                    spacing: 10
                                    Text {
                                        text: metaRow.modelData.label
                                        color: Vesperin.fgFaint
                                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        horizontalAlignment: Text.AlignRight
                                        text: metaRow.modelData.value
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        color: Vesperin.fg
                                        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                                    }
                                }
                            }
                            // Location: the whole row opens the map.
                            Item {
                                objectName: "detailLocation"
                                visible: !!column.v.hasLocation
                                Layout.fillWidth: true
                                implicitHeight: locationRow.implicitHeight + 14
                                RowLayout {
                                    id: locationRow
                                    y: 7
                                    width: parent.width
                                    spacing: 10
                                    Text {
                                        Layout.alignment: Qt.AlignTop
                                        text: "Location"
                                        color: Vesperin.fgFaint
                                        font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        RowLayout {
                                            Layout.alignment: Qt.AlignRight
                                            Layout.maximumWidth: locationRow.width - 70
                                            spacing: 5
                                            Text {
                                                objectName: "locationValue"
                                                Layout.fillWidth: true
                                                horizontalAlignment: Text.AlignRight
                                                text: column.v.locationValue || ""
                                                elide: Text.ElideMiddle
                                                maximumLineCount: 1
                                                color: Vesperin.sky
                                                font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                                            }
                                            Symbol {
                                                Layout.preferredWidth: 10; Layout.preferredHeight: 10
                                                name: "map"; size: 10; color: Vesperin.sky
                                            }
                                        }
                                        Text {
                                            objectName: "locationSecond"
                                            visible: (column.v.locationSecond || "") !== ""
                                            Layout.alignment: Qt.AlignRight
                                            text: column.v.locationSecond || ""
                                            color: Vesperin.fgFaint
                                            font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
                                        }
                                    }
                                }
                                PressArea {
                                    Accessible.name: "Location"
                                    anchors.fill: parent
                                    cursorShape: (column.v.mapsLink || "") !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onActivated: {
                                        if ((column.v.mapsLink || "") !== "")
                                            drawer.fileActions.openURLString(column.v.mapsLink);
                                    }
                                }
                            }
                        }
                    }
                }

                // 10. The closing gap.
                Item { Layout.preferredHeight: 12 }
            }
        }
    }

    function copyPath() {
        drawer.fileActions.copyPath(shownPath);
        AppState.shell.flashToast("Path copied");
    }

    component SectionHeader: Text {
        Layout.topMargin: 16
        Layout.bottomMargin: 8
        color: Vesperin.fgFaint
        font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium; font.letterSpacing: 1
    }

    // One action tile: a symbol over its title; the tiles of a row share its width.
    component ActionTile: Rectangle {
        id: tile
        property string symbol
        property string title
        signal clicked()
        objectName: "tile:" + title
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: tileColumn.implicitHeight + 22
        radius: 9
        color: tileHover.hovered ? Vesperin.char : Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char
        Column {
            id: tileColumn
            anchors.centerIn: parent
            spacing: 5
            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: tile.symbol
                size: 14
                color: Vesperin.fg
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.title
                color: Vesperin.fgMuted
                font.family: Vesperin.mono; font.pixelSize: 9; font.weight: Font.Medium
            }
        }
        HoverHandler { id: tileHover }
        PressArea {
            Accessible.name: tile.title
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onActivated: tile.clicked()
        }
    }
}
