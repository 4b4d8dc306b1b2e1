// A file's picture in a list row: its thumbnail once the cache delivers one
// (with a small type badge), else the desktop's icon for its type, else the
// drawn type tile. Folders always show the tile and ask for no thumbnail.
import QtQuick
import Korvane.Shell

Item {
    id: thumbView
    property var file: ({})
    property bool big: false

    readonly property string ext: file.ext || ""
    readonly property bool isDir: !!file.isDir
    readonly property string typeIconUrl: isDir ? "" : ShellKit.typeIcon(ext)

    implicitWidth: big ? 38 : 30
    implicitHeight: big ? 46 : 36
    width: implicitWidth
    height: implicitHeight

    ThumbnailImage {
        id: thumb
        anchors.fill: parent
        active: !thumbView.isDir
        once: true
        crop: true
        radius: 6
        path: thumbView.file.path || ""
        mtime: thumbView.file.modified || 0
        fileSize: thumbView.file.size || 0
        pixel: thumbView.big ? 114 : 90
        visible: hasImage && !thumbView.isDir
    }

    // Over the thumbnail: the type badge and the outline.
    Item {
        anchors.fill: parent
        visible: thumb.visible
        Rectangle {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 2.5
            width: badgeText.implicitWidth + 6
            height: badgeText.implicitHeight + 2
            radius: 2
            color: Qt.rgba(0, 0, 0, 0.6)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: thumbView.ext === "" ? "?" : thumbView.ext.toUpperCase()
                color: "white"
                font.family: Vesperin.mono
                font.pixelSize: thumbView.big ? 8 : 7
                font.weight: Font.DemiBold
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Vesperin.char
        }
    }

    Image {
        anchors.fill: parent
        visible: !thumb.hasImage && thumbView.typeIconUrl !== ""
        source: thumbView.typeIconUrl
        sourceSize: Qt.size(thumbView.width * 2, thumbView.height * 2)
        fillMode: Image.PreserveAspectFit
    }

    // (Centred where the picture is given more room than the tile, a cell of a grid.)
    V2FileIcon {
        anchors.centerIn: parent
        visible: thumbView.isDir || (!thumb.hasImage && thumbView.typeIconUrl === "")
        ext: thumbView.ext
        isDir: thumbView.isDir
        big: thumbView.big
    }
}
