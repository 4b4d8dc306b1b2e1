// The Duplicates screen: byte-for-byte identical copies across the library
// (Exact) or near duplicates found by name and by meaning (Similar (AI)), with
// keep-one removal. The page only shows the clean-up state and calls it;
// opening it starts no scan.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Cleanup

Rectangle {
    id: screen
    objectName: "duplicatesScreen"
    readonly property CleanupState cleanup: AppState.cleanup
    readonly property bool exact: String(cleanup.dupMode) === "Exact"

    color: Vesperin.vesperin

    PageScaffold {
        anchors.fill: parent
        title: "Duplicate files"
        sub: "Find duplicates byte-for-byte (exact) or by meaning (near-dupes — versions of the same document, "
             + "resized photos, format copies). Keep one, recover the space."

        DupModeToggle { cleanup: screen.cleanup }
        Item { width: 1; height: 16 }
        DupExactContent {
            visible: screen.exact
            cleanup: screen.cleanup
        }
        SimilarContent {
            visible: !screen.exact
            cleanup: screen.cleanup
        }
    }
}
