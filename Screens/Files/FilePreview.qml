// The quick preview window: a top-level window beside the main one (not a
// modal) that shows the file the Preview service holds, drawn by its kind:
// a picture, the pages of a PDF, the start of a text file, the poster of a
// video, else the type's icon. Space or Escape closes it; the arrow keys move
// the host list's selection, and the preview follows it; Return opens the
// file, Alt+Return shows it in Files.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Pdf
import Korvane.Theme
import Korvane.Shell

Window {
    id: win
    objectName: "filePreview"
    title: Preview.fileName
    width: 860
    height: 640
    minimumWidth: 420
    minimumHeight: 300
    color: Vesperin.vesperin
    visible: Preview.windowShown
    onClosing: Preview.close()
    // It opens in the middle of the screen, never past its edge, with the
    // keys at its own handling (not in the text an earlier file left them
    // in, which keeps the arrows); the window that asked for the preview
    // gets the keys back when it closes.
    onVisibleChanged: {
        if (visible) {
            ShellKit.placeOnScreen(win);
            scroller.focus = false;
            keys.forceActiveFocus();
        } else if (transientParent) {
            transientParent.requestActivate();
        }
    }

    readonly property string kind: Preview.kind

    function handleKey(event) {
        const alt = (event.modifiers & Qt.AltModifier) !== 0;
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Escape) {
            Preview.close();
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            Preview.step(event.key === Qt.Key_Up ? -1 : 1);
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (alt)
                Preview.revealFile();
            else
                Preview.openFile();
        } else {
            return;
        }
        event.accepted = true;
    }

    // What the header says under the name: the kind, pages and size.
    function detailLine() {
        const parts = [];
        const labels = { image: "Picture", pdf: "PDF document", text: "Text", media: "Audio or video" };
        parts.push(labels[win.kind] || (Preview.ext === "" ? "File" : Preview.ext.toUpperCase() + " file"));
        if (win.kind === "pdf" && pdf.pageCount > 0)
            parts.push(pdf.pageCount === 1 ? "1 page" : pdf.pageCount + " pages");
        parts.push(Format.byteText(Preview.fileSize));
        return parts.join(" · ");
    }

    PdfDocument {
        id: pdf
        source: win.kind === "pdf" && win.visible ? Preview.fileUrl : ""
    }

    FocusScope {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => win.handleKey(event)

        Item {
            id: header
            objectName: "previewHeader"
            width: parent.width
            height: 64

            V2FileIcon {
                id: headerIcon
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                ext: Preview.ext
                big: true
            }
            Column {
                anchors.left: headerIcon.right
                anchors.leftMargin: 14
                anchors.right: openButton.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    objectName: "previewName"
                    width: parent.width
                    text: Preview.fileName
                    elide: Text.ElideMiddle
                    color: Vesperin.fg
                    font.family: Vesperin.sans
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "previewDetail"
                    width: parent.width
                    text: win.detailLine()
                    elide: Text.ElideRight
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 12
                }
            }
            CTA {
                id: openButton
                objectName: "previewOpen"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                title: "Open"
                icon: "arrow.up.forward.app"
                small: true
                onClicked: Preview.openFile()
            }
            Hairline {
                anchors.bottom: parent.bottom
                width: parent.width
            }
        }

        Rectangle {
            id: body
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            color: Vesperin.rail
            clip: true

            Item {
                id: imageView
                anchors.fill: parent
                visible: win.kind === "image"
                Image {
                    id: picture
                    objectName: "previewImage"
                    Accessible.role: Accessible.Graphic
                    Accessible.name: Preview.fileName
                    anchors.fill: parent
                    anchors.margins: 24
                    source: win.kind === "image" ? Preview.fileUrl : ""
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    autoTransform: true
                    sourceSize: Qt.size(2400, 2400)
                }
                NoPreview {
                    visible: picture.status === Image.Error
                    message: "This picture can't be shown."
                }
            }
            Item {
                id: pdfView
                anchors.fill: parent
                visible: win.kind === "pdf"
                ListView {
                    id: pages
                    objectName: "previewPages"
                    anchors.fill: parent
                    visible: pdf.status !== PdfDocument.Error
                    model: pdf.pageCount
                    spacing: 18
                    topMargin: 24
                    bottomMargin: 24
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Item {
                        id: pageRow
                        required property int index
                        readonly property size points: pdf.pagePointSize(index)
                        readonly property real aspect: points.width > 0 ? points.height / points.width : 1.414
                        // A whole page fits the window, as on a light table.
                        readonly property real pageWidth: Math.max(120, Math.min(pages.width - 64, (pages.height - 48) / aspect))
                        width: pages.width
                        height: pageWidth * aspect
                        Rectangle {
                            // A sheet of paper on the dark or light backdrop.
                            x: (parent.width - width) / 2
                            width: pageRow.pageWidth
                            height: parent.height
                            color: "white"
                            border.width: 1
                            border.color: Vesperin.char
                            PdfPageImage {
                                objectName: "previewPage:" + pageRow.index
                                anchors.fill: parent
                                anchors.margins: 1
                                document: pdf
                                currentFrame: pageRow.index
                                asynchronous: true
                                fillMode: Image.PreserveAspectFit
                                sourceSize.width: width * 2
                            }
                        }
                    }
                }
                NoPreview {
                    visible: pdf.status === PdfDocument.Error
                    message: "This PDF can't be shown."
                }
            }
            Item {
                id: textView
                anchors.fill: parent
                visible: win.kind === "text"
                ScrollView {
                    id: scroller
                    anchors.fill: parent
                    anchors.bottomMargin: cutNote.visible ? cutNote.height : 0
                    TextArea {
                        objectName: "previewText"
                        Accessible.name: "Contents of " + Preview.fileName
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnPress: false
                        text: Preview.text
                        wrapMode: TextEdit.Wrap
                        color: Vesperin.fg
                        selectionColor: Vesperin.auroraSoft
                        selectedTextColor: Vesperin.fg
                        font.family: Vesperin.mono
                        font.pixelSize: 12
                        leftPadding: 24
                        rightPadding: 24
                        topPadding: 18
                        bottomPadding: 18
                        background: Item {}
                    }
                }
                Text {
                    anchors.centerIn: parent
                    visible: Preview.textLoading
                    text: "Reading…"
                    color: Vesperin.fgMuted
                    font.family: Vesperin.sans
                    font.pixelSize: 13
                }
                Rectangle {
                    id: cutNote
                    objectName: "previewTextCut"
                    visible: Preview.textCut
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 30
                    color: Vesperin.onyx
                    Hairline { width: parent.width }
                    Text {
                        anchors.centerIn: parent
                        text: "Showing the first 256 KB. Open the file to see all of it."
                        color: Vesperin.fgMuted
                        font.family: Vesperin.sans
                        font.pixelSize: 11
                    }
                }
            }
            Item {
                id: mediaView
                anchors.fill: parent
                visible: win.kind === "media"
                ThumbnailImage {
                    id: poster
                    objectName: "previewPoster"
                    anchors.fill: parent
                    anchors.margins: 32
                    active: win.kind === "media"
                    path: Preview.path
                    mtime: Preview.modified
                    fileSize: Preview.fileSize
                    pixel: 720
                }
                NoPreview {
                    visible: !poster.hasImage
                    message: ""
                }
            }
            NoPreview {
                objectName: "previewNoKind"
                visible: win.kind === "other"
                message: "No preview for this kind of file."
            }
        }
    }

    // The type's icon and the file's name, in the middle of the body.
    component NoPreview: Item {
        id: none
        property string message
        anchors.fill: parent
        readonly property string iconUrl: ShellKit.typeIcon(Preview.ext)
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 12
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96
                height: 96
                Image {
                    anchors.fill: parent
                    visible: none.iconUrl !== ""
                    source: none.iconUrl
                    sourceSize: Qt.size(192, 192)
                    fillMode: Image.PreserveAspectFit
                }
                V2FileIcon {
                    anchors.centerIn: parent
                    visible: none.iconUrl === ""
                    ext: Preview.ext
                    big: true
                    scale: 2
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Preview.fileName
                elide: Text.ElideMiddle
                color: Vesperin.fg
                font.family: Vesperin.sans
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Text {
                objectName: "previewMessage"
                width: parent.width
                visible: none.message !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: none.message
                color: Vesperin.fgMuted
                font.family: Vesperin.sans
                font.pixelSize: 12
            }
        }
    }
}
