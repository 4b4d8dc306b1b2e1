// Library health: what takes up room in the whole library or in one source
// folder (the library scope), by type, and a way into the clean-up screen.
// It never moves anything itself; the figures come from the clean-up state.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Models
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: screen
    readonly property LibraryFacts facts: AppState.facts
    objectName: "libraryScreen"
    readonly property CleanupState cleanup: AppState.cleanup
    readonly property var scope: cleanup.libraryScope
    readonly property bool scoped: scope !== null && scope !== undefined
    readonly property string scopeName: cleanup.libraryScopeName
    readonly property var tiles: LibraryScreenTexts.healthTiles(scope, scopeName, cleanup.libraryFiles,
                                                                cleanup.libraryBytes, cleanup.cleanupData,
                                                                screen.facts.totalIndexed, cleanup.healthReclaimable)
    readonly property var typeRows: LibraryScreenTexts.healthTypeRows(scope, cleanup.libraryByType,
                                                                      cleanup.cleanupData)

    color: Vesperin.vesperin

    Component.onCompleted: {
        if (cleanup.cleanupData === null)
            cleanup.loadCleanup();
        cleanup.refreshHealthReclaimable();
    }
    Connections {
        target: screen.cleanup
        function onLibraryScopeChanged() { screen.cleanup.refreshHealthReclaimable(); }
    }

    Flickable {
        id: scroller
        FocusReveal { flickable: scroller }
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.y + column.height + 60
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        Column {
            id: column
            x: Math.max(0, (scroller.width - width) / 2)
            y: 30
            width: Math.max(0, Math.min(860, scroller.width) - 80)
            spacing: 0

            HealthHeader {
                title: LibraryScreenTexts.healthTitle(screen.scope, screen.scopeName)
                sub: LibraryScreenTexts.healthSubtitle(screen.scope)
                scoped: screen.scoped
                onAllSources: screen.cleanup.clearLibraryScope()
            }
            Item { width: 1; height: 22 }
            Row {
                id: tileRow
                objectName: "healthTiles"
                width: parent.width
                spacing: 12
                Repeater {
                    model: screen.tiles
                    delegate: Metric {
                        required property var modelData
                        required property int index
                        objectName: "healthTile" + index
                        width: (tileRow.width - 24) / 3
                        k: modelData.key
                        v: modelData.value
                        note: modelData.note
                        mint: index === 2
                        valueSize: 26
                    }
                }
            }
            Item { width: 1; height: 20; visible: typeCard.visible }
            HealthTypeCard {
                id: typeCard
                visible: screen.typeRows.length > 0
                rows: screen.typeRows
            }
            Item { width: 1; height: 20 }
            HealthReclaimCard {
                title: LibraryScreenTexts.reclaimTitle(screen.scope, screen.scopeName)
                sub: "Find large, duplicate, and unopened files — compress or trash them safely."
                button: "Open clean up"
                onAction: {
                    if (screen.scoped)
                        screen.cleanup.openCleanupForScope();
                    else
                        AppState.shell.goScreen("cleanup");
                }
            }
        }
    }
}
