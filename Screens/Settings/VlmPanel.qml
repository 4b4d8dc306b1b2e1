// The on-device image-description model: whether it is here, its download
// (pause, resume, cancel) and removal, and what it is used for.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Enrichment

Column {
    id: panel
    property EnrichmentState enr: AppState.enrichment
    readonly property VLMDownloader dl: enr.vlmDownload
    readonly property string phase: dl ? dl.phase : "idle"
    readonly property bool downloading: phase === "preparing" || phase === "downloading"
    readonly property bool busy: downloading || phase === "paused"
    // Re-read whenever the size or the download's phase changes.
    readonly property bool downloaded: {
        void panel.enr.vlmModelSize
        void panel.phase
        return panel.enr.vlmDownloaded()
    }
    readonly property string sizeText: enr.vlmModelSize > 0 ? Format.byteText(enr.vlmModelSize) : "~1 GB"
    width: parent ? parent.width : 600
    spacing: 0

    SettingsRow {
        objectName: "vlmHeader"
        title: "Image descriptions (on-device model)"
        sub: panel.busy ? (panel.dl.statusText + " \u00b7 keep working, this runs in the background")
             : panel.downloaded ? ("Downloaded \u00b7 " + panel.sizeText + " \u00b7 runs on this computer, nothing uploaded")
             : "Open-source model \u00b7 ~1 GB \u00b7 downloads in the background, then runs on this computer"
        leading: [
            Rectangle {
                y: 5; width: 7; height: 7; radius: 3.5
                color: panel.downloaded && !panel.busy ? Vesperin.aurora : Vesperin.fgFaint
            }
        ]
        badge: [
            DotPill {
                anchors.verticalCenter: parent.verticalCenter
                text: "SmolVLM2"
                tint: Vesperin.fgFaint
            }
        ]
        Row {
            spacing: 8
            CTA {
                objectName: "vlmPause"
                visible: panel.downloading
                small: true; ghost: true
                title: "Pause"
                onClicked: panel.dl.pause()
            }
            CTA {
                objectName: "vlmResume"
                visible: !panel.downloading && panel.phase === "paused"
                small: true; ghost: true
                title: "Resume"
                onClicked: panel.dl.resume()
            }
            CTA {
                objectName: "vlmCancel"
                visible: panel.busy
                small: true; ghost: true
                title: "Cancel"
                onClicked: panel.enr.cancelVLMDownload()
            }
            CTA {
                objectName: "vlmRemove"
                // Gone once removed: the keys go on to "Download", in its place.
                property list<Item> keysGoTo: [downloadButton]
                visible: !panel.busy && panel.downloaded
                small: true; ghost: true
                title: "Remove"
                Accessible.name: "Remove image-description model"
                onClicked: panel.enr.removeVLM()
            }
            CTA {
                id: downloadButton
                objectName: "vlmDownload"
                visible: !panel.busy && !panel.downloaded
                small: true; ghost: true
                title: "Download"
                onClicked: panel.enr.downloadVLM()
            }
        }
    }
    Item {
        objectName: "vlmProgress"
        visible: panel.busy
        width: parent.width
        height: visible ? 20 : 0
        ProgressTrack {
            objectName: "vlmProgressBar"
            y: 7
            width: parent.width; height: 6
            trackColor: Vesperin.onyx
            fillColor: panel.phase === "paused" ? Vesperin.fgFaint : Vesperin.aurora
            minimumFill: 6
            value: panel.dl ? panel.dl.fraction : 0
            Accessible.name: panel.phase === "paused" ? "Image-description model download, paused"
                             : "Downloading the image-description model"
        }
    }
    ToggleRow {
        objectName: "vlmUse"
        title: "Use for \u201cDive deeper\u201d"
        sub: "Click Dive deeper on any photo to get a written description and searchable tags."
        on: panel.enr.vlmEnabled
        onToggled: panel.enr.setVLM(!panel.enr.vlmEnabled)
    }
    ToggleRow {
        objectName: "vlmAuto"
        visible: !panel.enr.lowMemoryMode && AppState.preferences.physicalMemoryGiB() >= 16
        title: "Auto-describe every photo while indexing"
        sub: "Captions and tags ALL your photos in the background so they're searchable without clicking. Uses "
             + "significant CPU \u2014 runs only when this computer is idle."
        on: panel.enr.vlmAutoDescribe
        onToggled: panel.enr.setVLMAuto(!panel.enr.vlmAutoDescribe)
    }
}
