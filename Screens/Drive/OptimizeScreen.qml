// The Optimise page: one connected external drive at a time, its figures,
// the keep-on-drive setting and five numbered cards (index, duplicates,
// reorganise, cold archive, recover). The page keeps nothing of its own: it
// shows AppState.drives and the clean-up state's drive scan and calls them;
// what each card shows is OptimizeTexts'.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: screen
    objectName: "optimizeScreen"
    readonly property DriveState drives: AppState.drives
    readonly property CompressState compression: AppState.compression
    readonly property var driveList: drives.externalDrives
    readonly property var drive: OptimizeTexts.shownDrive(driveList, drives.optimizeDrive)
    readonly property bool hasDrive: drive !== null && drive !== undefined
    readonly property var indexLook: OptimizeTexts.indexCard(hasDrive, drives.optimizeIndexedCount,
                                                             AppState.sources.scanning)

    color: Vesperin.vesperin

    Component.onCompleted: drives.refreshExternalDrives()

    PageScaffold {
        id: page
        anchors.fill: parent
        title: "SSD/HDD Optimize"
        sub: "Tune up a connected drive: index it for search, remove duplicate files, and glacierize folders "
             + "into a structured set of verified archives you can selectively restore."

        Text {
            objectName: "noDriveText"
            visible: !screen.hasDrive
            width: parent.width
            topPadding: 24
            bottomPadding: 24
            text: "Connect an external drive to optimize it."
            color: Vesperin.fgFaint
            font.family: Vesperin.sans
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }

        Column {
            objectName: "driveContent"
            visible: screen.hasDrive
            width: parent.width

            // The drives to choose from, with two or more.
            Flow {
                objectName: "driveSelector"
                visible: OptimizeTexts.selectorShown(screen.driveList.length)
                width: parent.width
                spacing: 8
                bottomPadding: 4
                Repeater {
                    model: screen.driveList
                    DriveChip {
                        required property var modelData
                        required property int index
                        objectName: "driveChip:" + modelData.name
                        tabIndex: index
                        name: modelData.name
                        selected: modelData.path === screen.drives.optimizeDrive
                        onChose: i => screen.drives.selectOptimizeDrive(screen.driveList[i].path)
                    }
                }
            }

            // The figures: four tiles across, two by two when narrow.
            GridLayout {
                id: figures
                objectName: "driveFigures"
                width: parent.width
                columns: width >= 600 ? 4 : 2
                columnSpacing: 12
                rowSpacing: 12
                Metric {
                    objectName: "metricCapacity"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    k: "Capacity"
                    v: screen.hasDrive ? OptimizeTexts.bytes(screen.drive.total) : ""
                    note: "total size"
                }
                Metric {
                    objectName: "metricUsed"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    k: "Used"
                    v: screen.hasDrive ? OptimizeTexts.usedBytes(screen.drive.total, screen.drive.free) : ""
                    note: "on disk"
                }
                Metric {
                    objectName: "metricFree"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    k: "Free"
                    v: screen.hasDrive ? OptimizeTexts.bytes(screen.drive.free) : ""
                    note: "available"
                    mint: true
                }
                Metric {
                    objectName: "metricIndexed"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    k: "Indexed"
                    v: Format.groupedText(screen.drives.optimizeIndexedCount)
                    note: "files in Korvane"
                    valueColor: Vesperin.sky
                    valueSize: 20
                }
            }

            // Keep cold archives of this drive on the drive itself.
            Item {
                width: parent.width
                height: 14 + keepPanel.height
                Rectangle {
                    id: keepPanel
                    objectName: "keepOnDrivePanel"
                    y: 14
                    width: parent.width
                    height: keepRow.implicitHeight + 32
                    radius: 14
                    color: Vesperin.onyx
                    border.width: 1
                    border.color: Vesperin.char
                    RowLayout {
                        id: keepRow
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 14
                        Rectangle {
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            radius: 9
                            color: Vesperin.auroraSoft
                            Symbol {
                                anchors.centerIn: parent
                                name: "externaldrive.badge.checkmark"
                                size: 15
                                color: Vesperin.aurora
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                Layout.fillWidth: true
                                text: "Keep Glacier archives on this drive"
                                color: Vesperin.fg
                                font.family: Vesperin.sans
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                wrapMode: Text.WordWrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "Compressed files from this drive are stored in “Vesperin Glacier” on the drive "
                                      + "itself — never copied onto your internal SSD."
                                color: Vesperin.fgMuted
                                font.family: Vesperin.sans
                                font.pixelSize: 12
                                wrapMode: Text.WordWrap
                            }
                        }
                        V2Switch {
                            objectName: "keepOnDriveSwitch"
                            label: "Keep Glacier archives on this drive"
                            on: screen.compression.keepGlacierOnSourceDrive
                            onClicked: screen.compression.toggleKeepGlacierOnSourceDrive()
                        }
                    }
                }
            }

            // 1. Index the drive.
            OptimizeCard {
                objectName: "indexCard"
                badge: "1"
                title: "Index this drive"
                detail: "Scan the drive so its files are searchable in Korvane — and ready to deduplicate or glacierize."
                RowLayout {
                    width: parent.width
                    spacing: 12
                    Text {
                        objectName: "indexLine"
                        Layout.fillWidth: true
                        text: screen.indexLook.line
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    CTA {
                        objectName: "indexButton"
                        small: true
                        icon: "externaldrive.badge.plus"
                        title: screen.indexLook.button
                        disabled: screen.indexLook.disabled
                        onClicked: {
                            if (screen.drives.optimizeDrive !== "")
                                AppState.sources.indexFolder(screen.drives.optimizeDrive, true);
                        }
                    }
                }
            }

            OptimizeDupCard { objectName: "dupCard" }
            OptimizeReorgCard { objectName: "reorgCard" }
            OptimizeGlacierCard { objectName: "glacierCard" }
            OptimizeRecoverCard { objectName: "recoverCard" }
        }
    }
}
