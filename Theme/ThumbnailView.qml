// One indexed file's thumbnail through the shared cache, with a FileChip as
// the stand-by picture until the real one arrives (faint until a load starts).
import QtQuick
import Korvane.Shell

Item {
    id: view
    // A ScannedFile as QML sees it: {path, ext, group, size, modified, isPackage, ...}
    property var file: ({})
    property real pixel: 64
    property bool compact: false

    ThumbnailImage {
        id: thumb
        anchors.fill: parent
        path: view.file.path || ""
        mtime: view.file.modified || 0
        fileSize: view.file.size || 0
        pixel: view.pixel
        preferApplicationIcon: ShellKit.prefersApplicationIcon(view.file.ext || "", view.compact)
    }

    FileChip {
        visible: !thumb.hasImage
        anchors.centerIn: parent
        ext: view.file.isPackage ? "PKG" : ((view.file.ext || "") === "" ? "?" : view.file.ext)
        color: view.file.isPackage ? Vesperin.aurora : (Vesperin.dark, ShellKit.groupColor(view.file.group === undefined ? null : view.file.group))
        scale: view.compact ? 0.5 : 1.6
        opacity: thumb.tried ? 1.0 : 0.4
    }
}
