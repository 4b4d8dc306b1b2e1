// The Package & transfer page: three cards, each opening the Package &
// transfer sheet on its mode (migrate, transfer, import). The page starts no
// work and keeps no state; the mode index is written before the sheet opens.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell

Rectangle {
    id: screen
    objectName: "packageScreen"
    color: Vesperin.vesperin

    function open(tab) {
        AppState.bundles.packageTab = tab;
        AppState.bundles.packageOpen = true;
    }

    component PkgCard: Rectangle {
        id: card
        property string icon
        property string title
        property string text
        property string button
        property int tab
        signal chosen(int tab)
        width: parent ? parent.width : 0
        height: row.implicitHeight + 40
        radius: 13
        color: Vesperin.onyx
        border.width: 1
        border.color: Vesperin.char
        Row {
            id: row
            x: 20
            y: 20
            width: card.width - 40
            spacing: 16
            Rectangle {
                width: 40
                height: 40
                radius: 10
                color: Vesperin.vesperin
                border.width: 1
                border.color: Vesperin.charBright
                Symbol {
                    anchors.centerIn: parent
                    name: card.icon
                    size: 19
                    color: Vesperin.aurora
                }
            }
            Column {
                width: row.width - 40 - row.spacing
                Text {
                    width: parent.width
                    text: card.title
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 7 }
                Text {
                    width: parent.width
                    text: card.text
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 19
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 14 }
                CTA {
                    objectName: "packageCard:" + card.tab
                    title: card.button
                    ghost: true
                    small: true
                    onClicked: card.chosen(card.tab)
                }
            }
        }
    }

    PageScaffold {
        anchors.fill: parent
        title: "Package & transfer"
        sub: "Move files and their intelligence between computers — summaries, tags and meaning-search travel with them."

        Column {
            width: parent ? parent.width : 0
            spacing: 12
            topPadding: 4
            PkgCard {
                icon: "arrow.right"
                title: "Migrate to a new computer"
                text: "Export your searchable index and settings only — no files copied. The new computer is instantly “as smart,” assuming the files already live there."
                button: "Export index & settings"
                tab: 1
                onChosen: tab => screen.open(tab)
            }
            PkgCard {
                icon: "shippingbox"
                title: "Package files + intelligence"
                text: "Bundle the actual files together with their summaries, tags and embeddings so everything travels as one."
                button: "Create a package…"
                tab: 0
                onChosen: tab => screen.open(tab)
            }
            PkgCard {
                icon: "square.and.arrow.down"
                title: "Import a package"
                text: "Merge a bundle from another computer. If it includes files, you pick where they land and Korvane rebases paths automatically so search keeps working."
                button: "Import a bundle…"
                tab: 2
                onChosen: tab => screen.open(tab)
            }
        }
    }
}
