// The studio's data engine: the private Python environment (set up from this
// computer's own packages, with a live log) and the optional Mapbox token,
// kept in the keyring.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvane.Theme
import Korvane.Shell
import Korvane.Preferences

Column {
    id: panel
    property DataEngineState engine: AppState.preferences.dataEngine
    property bool expanded: false
    property string tokenDraft: ""
    width: parent ? parent.width : 600
    spacing: 0

    component Label: Text {
        color: Vesperin.fgFaint
        font.family: Vesperin.mono
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 1
    }
    component Note: Text {
        width: parent ? parent.width : 400
        wrapMode: Text.WordWrap
        color: Vesperin.fgMuted
        font.family: Vesperin.sans
        font.pixelSize: 12
    }

    SettingsRow {
        objectName: "dataSummary"
        title: "Data engine \u2014 Python, SQL, charts & maps"
        sub: panel.engine.ready
             ? "Python environment ready \u00b7 Studio's AI can run pandas analysis, and render charts and maps from your data."
             : "Set up a private Python environment (pandas, matplotlib, openpyxl from this computer's packages) so "
               + "Studio's AI can compute real numbers from your data files. Charts and maps work without it."
        leading: [
            Rectangle {
                y: 5; width: 7; height: 7; radius: 3.5
                color: panel.engine.ready ? Vesperin.aurora : Vesperin.fgFaint
            }
        ]
        badge: [
            DotPill {
                objectName: "studioBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: "STUDIO"
                tint: Vesperin.fgFaint
            }
        ]
        CTA {
            objectName: "dataToggle"
            small: true; ghost: true
            title: panel.expanded ? "Close" : (panel.engine.ready ? "Manage" : "Set up\u2026")
            Accessible.name: panel.expanded ? "Close data engine" : (panel.engine.ready ? "Manage data engine" : "Set up data engine\u2026")
            onClicked: {
                panel.expanded = !panel.expanded
                if (panel.expanded)
                    panel.engine.reload()
            }
        }
    }

    Item { width: 1; height: panel.expanded ? 14 : 0 }

    PanelCard {
        objectName: "dataEditor"
        visible: panel.expanded
        spacing: 14

        Label { text: "PYTHON ENVIRONMENT" }
        Note {
            objectName: "noPython"
            visible: !panel.engine.hasPython
            text: "No python3 found on this computer \u2014 install Python 3 (the python3 and python3-venv "
                  + "packages), then come back."
        }
        Row {
            visible: panel.engine.hasPython
            spacing: 10
            CTA {
                id: setUpButton
                objectName: "dataSetUp"
                small: true
                title: panel.engine.installing ? "Installing\u2026"
                                               : (panel.engine.ready ? "Reinstall" : "Set up Python environment")
                disabled: panel.engine.installing
                onClicked: panel.engine.setUp()
            }
            CTA {
                objectName: "dataRemove"
                // Gone once removed: the keys go on to "Set up Python environment".
                property list<Item> keysGoTo: [setUpButton]
                visible: panel.engine.ready && !panel.engine.installing
                small: true; ghost: true
                title: "Remove"
                Accessible.name: "Remove Python environment"
                onClicked: panel.engine.remove()
            }
            BusyIndicator {
                visible: panel.engine.installing
                running: visible
                width: 22; height: 22
            }
        }
        Text {
            objectName: "dataError"
            // Why the set-up failed, said by a screen reader as it shows.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            width: parent.width
            visible: panel.engine.hasPython && panel.engine.setupError !== ""
            text: panel.engine.setupError
            wrapMode: Text.WordWrap
            color: Vesperin.signal
            font.family: Vesperin.mono
            font.pixelSize: 11
        }
        Rectangle {
            objectName: "dataLog"
            visible: panel.engine.hasPython && panel.engine.log.length > 0
            width: parent.width
            height: Math.min(110, logColumn.implicitHeight + 16)
            radius: 8
            color: Vesperin.vesperin
            Flickable {
                id: logView
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                contentHeight: logColumn.implicitHeight
                contentY: Math.max(0, contentHeight - height)
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                Column {
                    id: logColumn
                    width: logView.width - 10
                    spacing: 2
                    Repeater {
                        model: panel.engine.logTail
                        delegate: Text {
                            required property string modelData
                            width: logColumn.width
                            text: modelData
                            elide: Text.ElideMiddle
                            color: Vesperin.fgFaint
                            font.family: Vesperin.mono
                            font.pixelSize: 10
                        }
                    }
                }
            }
        }
        Note {
            visible: panel.engine.hasPython
            text: "Scripts run locally in an isolated environment in Korvane's data folder, using this computer's "
                  + "own Python packages \u2014 nothing is downloaded, and your data never leaves this computer "
                  + "for the Python step."
        }

        Hairline { width: parent.width }

        Label { text: "MAP BASEMAPS" }
        Row {
            width: parent.width
            spacing: 8
            InputBox {
                objectName: "mapboxToken"
                name: "Mapbox token"
                width: parent.width - tokenSave.width - (tokenRemove.visible ? tokenRemove.width + 8 : 0) - 8
                secret: true
                placeholder: panel.engine.tokenSaved
                             ? "Token saved in your keyring \u2014 enter a new one to replace it"
                             : "Mapbox token (optional) \u2014 pk.\u2026"
                hint: panel.engine.tokenSaved ? "Saved in your keyring \u2014 enter a new one to replace it"
                                              : "Optional \u2014 pk.\u2026"
                text: panel.tokenDraft
                field.onTextEdited: panel.tokenDraft = field.text
            }
            CTA {
                id: tokenSave
                objectName: "mapboxSave"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                small: true
                title: "Save"
                Accessible.name: "Save Mapbox token"
                disabled: panel.tokenDraft.trim() === ""
                onClicked: {
                    if (panel.engine.saveToken(panel.tokenDraft))
                        panel.tokenDraft = ""
                }
            }
            CTA {
                id: tokenRemove
                objectName: "mapboxRemove"
                visible: panel.engine.tokenSaved
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                small: true; ghost: true
                title: "Remove"
                Accessible.name: "Remove Mapbox token"
                onClicked: panel.engine.saveToken("")
            }
        }
        Note {
            text: "Maps render over Carto's free basemaps by default. Add a Mapbox token to use Mapbox's dark/light "
                  + "styles instead. The token is kept in your keyring."
        }

        Hairline { width: parent.width }

        Label { text: "GENERATION SPEED" }
        Note {
            text: "Wait time is dominated by how fast the cloud model writes, not your internet or this computer. "
                  + "The model picked under Cloud AI is the main speed lever: mini/flash-class models build documents "
                  + "2\u20134\u00d7 faster than large reasoning models, with little quality loss for layout work."
        }
    }
    Item { width: 1; height: panel.expanded ? 14 : 0 }
}
