// The card over the main window while a folder the user chose is indexed:
// the folder, the running count and the path being read; then, once the walk
// has finished, the count and the offer to make the files searchable. It keeps
// nothing of its own: everything it shows is the sources state's, and every
// way out only closes the card (indexing goes on) except "Stop indexing".
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Scanning

OverlayCard {
    id: popup
    objectName: "indexPopup"
    title: "Indexing " + sources.indexPopupName
    readonly property SourcesState sources: AppState.sources
    readonly property bool done: String(sources.indexPopupStage) === "done"
    readonly property string countText: Format.groupedText(sources.indexPopupCount)
    readonly property real inner: cardWidth - 56

    function close() { popup.sources.indexPopupOpen = false; }

    dim: 0.62
    cardWidth: 460
    radius: 18
    shadowBlur: 44
    shadowOffset: 22
    // While the walk runs a stray click must not hide it; once done it may,
    // and so may Escape (the card is an overlay item, not a popup: it
    // listens for the key itself).
    onBackdropClicked: if (done) close()
    Shortcut {
        sequences: ["Escape"]
        enabled: popup.done
        onActivated: popup.close()
    }

    Item {
        width: popup.cardWidth
        height: stageColumn.y + stageColumn.implicitHeight + 28

        CloseSquare {
            objectName: "popupClose"
            x: parent.width - 28 - width
            y: 28
            ink: Vesperin.fgMuted
            onClicked: popup.close()
        }

        Column {
            id: stageColumn
            x: 28
            y: 28 + 26 + 4
            width: popup.inner
            spacing: 16

            // ---- Indexing ----
            KorvaneLoader {
                objectName: "indexingLoader"
                visible: !popup.done
                heardAs: "Indexing " + popup.sources.indexPopupName
                width: 150
                height: 150
                anchors.horizontalCenter: parent.horizontalCenter
                accent: Vesperin.aurora
                density: 14
                variation: "mesh"
                buildSeconds: 6
            }
            Text {
                objectName: "indexingHeadline"
                visible: !popup.done
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Indexing " + popup.sources.indexPopupName + "…"
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "indexingCounter"
                visible: !popup.done
                anchors.horizontalCenter: parent.horizontalCenter
                text: popup.countText
                color: Vesperin.aurora
                font.family: Vesperin.sans
                font.pixelSize: 34
                font.weight: Font.Bold
                font.letterSpacing: -0.68
            }
            Text {
                objectName: "indexingPath"
                visible: !popup.done
                width: Math.min(380, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: popup.sources.indexPopupPathLine
                color: Vesperin.fgFaint
                font.family: Vesperin.mono
                font.pixelSize: 10
                font.weight: Font.Medium
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            Text {
                visible: !popup.done
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "You can close this — indexing keeps running in the background."
                color: Vesperin.fgFaint
                font.family: Vesperin.sans
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Item {
                visible: !popup.done
                width: parent.width
                height: stopButton.height + 4
                Rectangle {
                    id: stopButton
                    objectName: "stopIndexing"
                    function clicked() { popup.sources.cancelScan(); }
                    y: 4
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: stopRow.implicitWidth + 28
                    height: stopRow.implicitHeight + 16
                    radius: height / 2
                    color: stopMouse.containsMouse ? Qt.rgba(Vesperin.signal.r, Vesperin.signal.g, Vesperin.signal.b, 0.08)
                                                   : "transparent"
                    border.width: 1
                    border.color: Qt.rgba(Vesperin.signal.r, Vesperin.signal.g, Vesperin.signal.b, 0.4)
                    Row {
                        id: stopRow
                        anchors.centerIn: parent
                        spacing: 5
                        Symbol {
                            name: "stop.fill"
                            size: 9
                            color: Vesperin.signal
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: "Stop indexing"
                            color: Vesperin.signal
                            font.family: Vesperin.mono
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    PressArea {
                        Accessible.name: "Stop indexing"
                        id: stopMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onActivated: stopButton.clicked()
                    }
                }
            }

            // ---- Done ----
            KorvaneLoader {
                objectName: "doneLoader"
                visible: popup.done
                width: 130
                height: 130
                anchors.horizontalCenter: parent.horizontalCenter
                progress: 1
                accent: Vesperin.aurora
                density: 14
                variation: "mesh"
                buildSeconds: 6
            }
            // One line of two sizes, on one baseline: the count, then the words.
            Row {
                objectName: "doneLine"
                visible: popup.done
                anchors.horizontalCenter: parent.horizontalCenter
                Text {
                    id: doneCount
                    objectName: "doneCount"
                    text: popup.countText
                    color: Vesperin.aurora
                    font.family: Vesperin.sans
                    font.pixelSize: 28
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "doneWords"
                    anchors.baseline: doneCount.baseline
                    text: question.failed ? " files found" : " files indexed"
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
            }
            Item {
                visible: popup.done
                width: parent.width
                height: question.implicitHeight + 2
                Text {
                    id: question
                    objectName: "doneQuestion"
                    y: 2
                    width: Math.min(380, parent.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    // A run that could not store its rows says so instead.
                    readonly property bool failed: popup.sources.indexPopupProblem !== ""
                    text: failed ? popup.sources.indexPopupProblem
                                 : "“" + popup.sources.indexPopupName
                                   + "” is now findable. Would you like to make these files searchable & AI-ready now?"
                    color: failed ? Vesperin.signal : Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.ceil(fontMetrics.lineSpacing) + 3
                    FontMetrics { id: fontMetrics; font: question.font }
                }
            }
            Column {
                visible: popup.done
                width: parent.width
                topPadding: 6
                spacing: 10
                CTA {
                    objectName: "prepNow"
                    title: "Prep for AI now"
                    icon: "sparkles"
                    block: true
                    onClicked: popup.sources.indexPopupEnrich()
                }
                CTA {
                    objectName: "maybeLater"
                    title: "Maybe later"
                    ghost: true
                    block: true
                    onClicked: popup.close()
                }
            }
            Text {
                objectName: "doneFootnote"
                visible: popup.done
                width: Math.min(360, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: "Enrichment runs on-device — no cloud. You can always do this later from Prep for AI."
                color: Vesperin.fgFaint
                font.family: Vesperin.sans
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }
    }
}
