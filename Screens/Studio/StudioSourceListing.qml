// The document's HTML as selectable plain text (read only), in place of the
// page when the HTML view is chosen.
import QtQuick
import QtQuick.Controls
import Korvane.Shell

ScrollView {
    id: listing
    objectName: "studioSourceListing"
    property string text
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    contentWidth: availableWidth
    background: Rectangle { color: Vesperin.vesperin }

    TextEdit {
        objectName: "studioSourceText"
        width: listing.availableWidth
        leftPadding: 16; rightPadding: 16; topPadding: 16; bottomPadding: 16
        text: listing.text
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        color: Vesperin.fgMuted
        selectionColor: Vesperin.auroraSoft
        font.family: Vesperin.mono; font.pixelSize: 11
    }
}
