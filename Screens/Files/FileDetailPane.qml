// The inline form of the detail pane: the same pane as the drawer for a
// given file, without backdrop, close button or fixed width, topped by a
// large preview. The browse preview column shows it for the selected file.
import QtQuick

DetailDrawer {
    inline: true
}
