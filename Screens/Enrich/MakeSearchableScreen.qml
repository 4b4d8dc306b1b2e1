// The "Prep for AI" screen: how much of the library is searchable, whether
// work runs, waits or warms up, the memory it uses, the levers (prioritise a
// folder, do everything), per-source progress with the file types to make
// searchable, the options and the job queue. The screen's own state (open
// rows, picks, per-type counts) lives in its view object and starts afresh
// each time the screen is created.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Enrichment
import Korvane.Sources
import Korvane.Shell

PageScaffold {
    id: screen
    objectName: "makeSearchableScreen"
    readonly property EnrichmentState enrichment: AppState.enrichment

    title: "Prep your files for AI"
    sub: "Korvane reads a little of each file — on your computer, no cloud — so you can search by meaning and your assistant can summarise. It runs quietly on its own; this is where you steer it."

    MakeSearchableView {
        id: prep
        objectName: "makeSearchableView"
        enrichment: screen.enrichment
    }

    Component.onCompleted: {
        prep.shown()
        screen.enrichment.refreshPdfText()
    }

    Rectangle { parent: screen; anchors.fill: parent; z: -1; color: Vesperin.vesperin }

    Connections {
        target: screen.enrichment
        function onEnrichFolderChooserRequested(acceptLabel: string, message: string) {
            folderPicker.acceptLabel = acceptLabel
            folderPicker.title = message
            folderPicker.open()
        }
    }
    FolderPicker {
        id: folderPicker
        objectName: "prioritisePicker"
        onPicked: urls => screen.enrichment.prioritiseEnrichFolderChosen(urls[0])
    }

    // 1. The status card.
    Rectangle {
        id: statusCard
        objectName: "statusCard"
        width: parent.width
        implicitHeight: statusColumn.implicitHeight + 44
        height: implicitHeight
        radius: 14
        color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.035)
        border.width: 1
        border.color: Qt.rgba(Vesperin.aurora.r, Vesperin.aurora.g, Vesperin.aurora.b, 0.3)

        Column {
            id: statusColumn
            x: 22; y: 22
            width: statusCard.width - 44
            spacing: 0

            Item {
                width: parent.width
                height: Math.max(readyNumber.height, pctText.height, 26)
                Text {
                    id: readyNumber
                    objectName: "readyNumber"
                    text: prep.readyText + " "
                    color: Vesperin.aurora
                    font.family: Vesperin.sans; font.pixelSize: 26; font.weight: Font.Bold
                }
                Text {
                    objectName: "headline"
                    anchors.left: readyNumber.right
                    anchors.baseline: readyNumber.baseline
                    text: "of " + prep.totalText + " files ready"
                    color: Vesperin.fgMuted
                    font.family: Vesperin.mono; font.pixelSize: 12; font.weight: Font.Medium
                }
                Symbol {
                    objectName: "warmingSpinner"
                    visible: prep.warming
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.triangle.2.circlepath"
                    size: 18
                    color: Vesperin.aurora
                    RotationAnimator on rotation {
                        running: prep.warming
                        from: 0; to: 360
                        duration: 1200
                        loops: Animation.Infinite
                    }
                }
                Text {
                    id: pctText
                    objectName: "percentText"
                    visible: !prep.warming
                    anchors.right: parent.right
                    anchors.baseline: readyNumber.baseline
                    text: prep.percent + "%"
                    color: Vesperin.aurora
                    font.family: Vesperin.sans; font.pixelSize: 18; font.weight: Font.Bold
                }
            }
            Item { width: 1; height: 14 }
            WarmingBar {
                objectName: "warmingBar"
                visible: prep.warming
                width: parent.width
                Accessible.name: "Preparing files for AI"
            }
            ProgressTrack {
                objectName: "overallProgress"
                visible: !prep.warming
                width: parent.width; height: 8
                fillName: "overallBar"
                value: prep.percent / 100
                Accessible.name: "Preparing files for AI"
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "statusLine"
                width: parent.width
                text: prep.statusText
                color: Vesperin.resolve(prep.statusTone)
                font.family: Vesperin.sans; font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
            // Without the extraction module no PDF gets its text; the reason.
            Item { width: 1; height: pdfTextLine.visible ? 8 : 0 }
            Text {
                id: pdfTextLine
                objectName: "pdfTextUnavailable"
                visible: text !== ""
                width: parent.width
                text: screen.enrichment.pdfTextUnavailable
                color: Vesperin.solar
                font.family: Vesperin.sans; font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: memoryRow.visible ? 8 : 0 }
            Row {
                id: memoryRow
                visible: prep.memoryText !== ""
                spacing: 6
                Symbol { name: "memorychip"; size: 10; color: Vesperin.fgFaint; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "memoryLine"
                    text: prep.memoryText
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            Item { width: 1; height: scopeRow.visible ? 10 : 0 }
            Row {
                id: scopeRow
                visible: prep.scopeText !== ""
                spacing: 8
                Row {
                    spacing: 5
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol { name: "line.3.horizontal.decrease.circle"; size: 11; color: Vesperin.aurora; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "scopeLine"
                        text: prep.scopeText
                        color: Vesperin.aurora
                        font.family: Vesperin.mono; font.pixelSize: 11; font.weight: Font.Medium
                    }
                }
                TextLink {
                    objectName: "showWholeLibrary"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "show whole library"
                    onClicked: prep.showWholeLibrary()
                }
            }
        }
    }

    // 2. The two action cards.
    Item { width: 1; height: 16 }
    Row {
        id: cards
        width: parent.width
        spacing: 14
        readonly property real cardHeight: Math.max(prioritiseCard.implicitHeight, everythingCard.implicitHeight)
        ActionCard {
            id: prioritiseCard
            objectName: "prioritiseCard"
            width: (cards.width - 14) / 2
            height: cards.cardHeight
            title: "Prioritise a folder"
            subtitle: "Jump the queue for files you need searchable now."
            CTA {
                objectName: "prioritiseButton"
                anchors.verticalCenter: parent.verticalCenter
                title: "Prioritise a folder…"
                icon: "folder"
                ghost: true
                small: true
                onClicked: screen.enrichment.prioritiseEnrichFolder()
            }
        }
        ActionCard {
            id: everythingCard
            objectName: "doEverythingCard"
            width: (cards.width - 14) / 2
            height: cards.cardHeight
            title: "Do everything now"
            subtitle: prep.cardSubtitle
            CTA {
                objectName: "doEverythingButton"
                anchors.verticalCenter: parent.verticalCenter
                title: prep.cardButton
                icon: prep.cardGhost ? "folder" : "sparkles"
                ghost: prep.cardGhost
                small: true
                onClicked: prep.pressCard()
            }
            CapsuleButton {
                objectName: "stopEverything"
                anchors.verticalCenter: parent.verticalCenter
                visible: prep.cardStop
                symbol: "stop.fill"
                text: "Stop"
                tint: Vesperin.signal
                padX: 12; padY: 8
                help: "Stop making the whole library searchable — clears the all-files job"
                onClicked: prep.stopEverything()
            }
        }
    }

    // 3. Searchable by source.
    Column {
        objectName: "sourceSection"
        visible: prep.sources.count > 0
        width: parent.width
        spacing: 0
        SecLabel { text: "Searchable by source" }
        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: prep.sources
                delegate: SourceProgressRow {
                    view: prep
                }
            }
        }
    }

    // 4. Live activity.
    Column {
        objectName: "liveSection"
        visible: screen.enrichment.enrichResults.count > 0
        width: parent.width
        spacing: 0
        SecLabel { objectName: "liveLabel"; text: "Live activity"; count: prep.liveCount }
        Rectangle {
            id: liveRow
            objectName: "liveFeedRow"
            function clicked() { prep.openFeed() }
            width: parent.width
            height: 14 * 2 + 36
            radius: 11
            color: liveMouse.containsMouse ? Vesperin.vesperin : Vesperin.onyx
            border.width: 1; border.color: Vesperin.char
            V2FileIcon {
                id: liveIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                ext: prep.liveExt
            }
            Column {
                x: liveIcon.x + liveIcon.width + 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    text: "View live feed"
                    color: Vesperin.fg
                    font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.Medium
                }
                Text {
                    text: prep.liveLine
                    color: Vesperin.fgFaint
                    font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
                }
            }
            Symbol {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"; size: 12
                color: Vesperin.fgMuted
            }
            PressArea {
                Accessible.name: "View live feed"
                id: liveMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onActivated: liveRow.clicked()
            }
        }
    }

    // 5. Options.
    SecLabel { text: "What to extract" }
    ToggleRow {
        objectName: "deepImageSwitch"
        visible: prep.deepImageRow === "toggle"
        title: "Deeper image analysis (advanced AI)"
        sub: "Runs an on-device vision model over your photos to write a real sentence describing each one and add searchable tags. Uses ~2–3 GB while running — a slower second pass after the quick one, only when idle, and the model is freed when you're using your computer."
        on: screen.enrichment.vlmAutoDescribe
        onToggled: screen.enrichment.setVLMAuto(!screen.enrichment.vlmAutoDescribe)
    }
    Column {
        objectName: "deepImageNotice"
        visible: prep.deepImageRow === "notice"
        width: parent.width
        spacing: 4
        topPadding: 14
        bottomPadding: 14
        Text {
            text: "Deeper image analysis (advanced AI)"
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.Medium
        }
        Text {
            width: parent.width
            text: "Automatic photo descriptions need 16 GB+ RAM. You can still use “Dive deeper” on individual photos — it loads the model for one image, then frees it."
            color: Vesperin.fgFaint
            font.family: Vesperin.sans; font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }
    ToggleRow {
        objectName: "idleSwitch"
        title: "Only work when your computer is idle"
        sub: "Waits for 5 min of no activity (and a quiet machine), and stops the instant you start using your computer."
        on: screen.enrichment.requireIdle
        onToggled: screen.enrichment.setRequireIdle(!screen.enrichment.requireIdle)
    }

    // 6. The job queue.
    Item {
        width: parent.width
        height: queueLabel.height
        SecLabel {
            id: queueLabel
            objectName: "queueLabel"
            width: parent.width - queueButtons.width - (queueButtons.width > 0 ? 14 : 0)
            text: "Job queue"
            count: prep.queueCount
        }
        Row {
            id: queueButtons
            anchors.right: parent.right
            y: 28 - 5
            spacing: 10
            CapsuleButton {
                objectName: "queuePause"
                visible: prep.showQueuePause
                symbol: screen.enrichment.enrichPaused ? "play.fill" : "pause.fill"
                text: screen.enrichment.enrichPaused ? "Resume" : "Pause"
                onClicked: screen.enrichment.toggleEnrichPause()
            }
            TextLink {
                objectName: "clearFinished"
                visible: prep.showClearFinished
                anchors.verticalCenter: parent.verticalCenter
                text: "Clear finished"
                onClicked: screen.enrichment.clearFinishedJobs()
            }
            CapsuleButton {
                objectName: "clearQueue"
                visible: prep.showClearQueue
                symbol: "xmark.circle.fill"
                text: "Clear queue"
                tint: Vesperin.signal
                help: "Cancel all running and queued jobs"
                onClicked: screen.enrichment.clearQueue()
            }
        }
    }
    Column {
        objectName: "jobList"
        visible: prep.jobs.count > 0
        width: parent.width
        spacing: 8
        Repeater {
            model: prep.jobs
            delegate: JobRow {
                enrichment: screen.enrichment
            }
        }
    }
    Text {
        objectName: "emptyQueue"
        visible: prep.jobs.count === 0
        width: parent.width
        topPadding: 14
        bottomPadding: 14
        text: "Nothing queued. Turn on “Make all searchable” above, or prioritise a folder."
        color: Vesperin.fgFaint
        font.family: Vesperin.sans; font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
}
