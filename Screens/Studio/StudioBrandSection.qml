// The brand the document follows: one row per imported brand kit (by name),
// the chosen one lit, the import link, and the sheet that renames a kit.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.StudioModel

Item {
    id: section
    objectName: "studioBrandSection"
    required property StudioState studio
    required property StudioSidebarModel side
    // The kit being renamed ({id, name}); null while the sheet is closed.
    property var renamingKit: null
    property string renameText

    implicitHeight: column.implicitHeight + 20

    Column {
        id: column
        x: 12; y: 10
        width: parent.width - 24
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(brandLabel.implicitHeight, importLink.implicitHeight)
            StudioMiniHeader { id: brandLabel; title: "Brand"; anchors.verticalCenter: parent.verticalCenter }
            StudioHeaderLink {
                id: importLink
                objectName: "studioImportBrand"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                symbol: "plus"
                word: "Import"
                help: "Import an HTML style guide or CSS file as a brand"
                onClicked: section.studio.importBrandKit()
            }
        }
        Text {
            objectName: "studioNoBrands"
            visible: section.studio.brandKits.count === 0
            width: parent.width
            text: "No brands yet. Import an HTML style guide — e.g. one Claude designed — and every document Studio builds will follow it."
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
        Repeater {
            model: section.studio.brandKits
            StudioBrandRow {
                width: column.width
                studio: section.studio
                side: section.side
                onRename: (kitID, name) => {
                    section.renameText = name;
                    section.renamingKit = { id: kitID, name: name };
                }
            }
        }
    }

    Sheet {
        id: renameSheet
        objectName: "studioRenameBrand"
        title: "Rename brand"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: section.renamingKit !== null
        onClosed: section.renamingKit = null
        // The keys go to the name as it opens, selected, so that typing
        // replaces it.
        firstFocus: renameField
        selectFirst: true
        padding: 20
        background: Rectangle { color: Vesperin.onyx; radius: 12; border.width: 1; border.color: Vesperin.char }
        contentItem: Column {
            spacing: 12
            Text {
                text: "Rename brand"
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 14; font.weight: Font.DemiBold
            }
            TextField {
                id: renameField
                objectName: "studioRenameBrandField"
                Accessible.name: placeholderText
                width: 260
                placeholderText: "Brand name"
                text: section.renameText
                onTextEdited: section.renameText = text
                color: Vesperin.fg
                placeholderTextColor: Vesperin.fgFaint
                font.family: Vesperin.sans; font.pixelSize: 12
                selectByMouse: true
                background: Rectangle { radius: 6; color: Vesperin.vesperin; border.width: 1; border.color: Vesperin.char }
                onAccepted: renameButton.clicked()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                CTA {
                    title: "Cancel"
                    ghost: true; small: true
                    onClicked: section.renamingKit = null
                }
                CTA {
                    id: renameButton
                    objectName: "studioRenameBrandConfirm"
                    title: "Rename"
                    small: true
                    onClicked: {
                        if (section.renamingKit)
                            section.studio.renameBrandKit(section.renamingKit.id, section.renameText);
                        section.renamingKit = null;
                    }
                }
            }
        }
    }
}
