// The file date range of one Slack workspace: a choice of precision (all
// files, or by year, month or day) and the first and last year, month or day.
// Shows the workspace's stored settings and writes every choice through the
// Slack state; without settings it shows "All" and today.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Slack

Column {
    id: controls
    objectName: "slackDateFilter"
    required property SlackState slack
    required property string teamID

    readonly property var info: (slack.revision, slack.workspaceInfo(teamID))
    readonly property string precision: info.datePrecision !== undefined ? info.datePrecision : "All"
    readonly property date startDate: SlackDateFilter.shown(info.dateStart !== undefined ? info.dateStart : new Date(NaN))
    readonly property date endDate: SlackDateFilter.shown(info.dateEnd !== undefined ? info.dateEnd : new Date(NaN))
    readonly property var years: SlackDateFilter.yearList()
    readonly property var precisions: ["All", "Year", "Month", "Day"]

    function writeStart(value) { if (value !== undefined) slack.setSlackDateStartQml(value, teamID); }
    function writeEnd(value) { if (value !== undefined) slack.setSlackDateEndQml(value, teamID); }

    spacing: 9

    // Header: the title and, at the end, the precision.
    Item {
        width: parent.width
        height: Math.max(titles.implicitHeight, segments.height)
        Column {
            id: titles
            width: parent.width - segments.width - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                text: "File date range"
                color: Vesperin.fg
                font.family: Vesperin.sans; font.pixelSize: 13; font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                text: "Filter by the date each file was uploaded to Slack."
                wrapMode: Text.WordWrap
                color: Vesperin.fgFaint
                font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
            }
        }
        Rectangle {
            id: segments
            objectName: "precisionPicker"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 270
            height: 28
            radius: 7
            color: Vesperin.vesperin
            border.width: 1
            border.color: Vesperin.char
            Row {
                anchors.fill: parent
                anchors.margins: 1
                Repeater {
                    model: controls.precisions
                    // To the keys the four are one stop, the chosen one; the
                    // arrows choose the one beside. A screen reader hears a
                    // group of choices, the chosen one checked.
                    delegate: PageTab {
                        id: segment
                        required property int index
                        required property string modelData
                        objectName: "precision:" + modelData
                        tabIndex: index
                        chosen: controls.precision === modelData
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData
                        Accessible.checkable: true
                        Accessible.checked: chosen
                        onChose: i => controls.slack.setSlackDatePrecisionText(controls.precisions[i], controls.teamID)
                        width: (270 - 2) / 4
                        height: 26
                        radius: 6
                        color: segment.chosen ? Vesperin.onyx : "transparent"
                        border.width: segment.chosen ? 1 : 0
                        border.color: Vesperin.charBright
                        Text {
                            anchors.centerIn: parent
                            text: segment.modelData
                            color: segment.chosen ? Vesperin.aurora : Vesperin.fgMuted
                            font.family: Vesperin.sans; font.pixelSize: 12; font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: segment.chose(segment.tabIndex)
                        }
                    }
                }
            }
        }
    }

    // By year: the first and the last year.
    Row {
        objectName: "yearRow"
        visible: controls.precision === "Year"
        width: parent.width
        spacing: 12
        readonly property real half: (width - 14 - 2 * spacing) / 2
        YearPicker { objectName: "fromYear"; width: parent.half; title: "From year"; years: controls.years; date: controls.startDate; onPicked: (v) => controls.writeStart(v) }
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "arrow.right"; size: 14; color: Vesperin.fgFaint }
        YearPicker { objectName: "throughYear"; width: parent.half; title: "Through year"; years: controls.years; date: controls.endDate; onPicked: (v) => controls.writeEnd(v) }
    }

    // By month: the first and the last month.
    Row {
        objectName: "monthRow"
        visible: controls.precision === "Month"
        width: parent.width
        spacing: 10
        readonly property real half: (width - 14 - 2 * spacing) / 2
        MonthPicker { objectName: "fromMonth"; width: parent.half; title: "From"; years: controls.years; date: controls.startDate; onPicked: (v) => controls.writeStart(v) }
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "arrow.right"; size: 14; color: Vesperin.fgFaint }
        MonthPicker { objectName: "throughMonth"; width: parent.half; title: "Through"; years: controls.years; date: controls.endDate; onPicked: (v) => controls.writeEnd(v) }
    }

    // By day: the first and the last day.
    Row {
        objectName: "dayRow"
        visible: controls.precision === "Day"
        width: parent.width
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "From"
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12
        }
        SlackDateField { objectName: "fromDay"; label: "From"; date: controls.startDate; onPicked: (v) => controls.writeStart(v) }
        Item { width: 6; height: 1 }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Through"
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12
        }
        SlackDateField { objectName: "throughDay"; label: "Through"; date: controls.endDate; onPicked: (v) => controls.writeEnd(v) }
    }

    // A year menu with its title before it.
    component YearPicker: Row {
        id: yearPicker
        property string title
        property var years: []
        property date date
        signal picked(var value)
        spacing: 8
        Text {
            id: yearTitle
            anchors.verticalCenter: parent.verticalCenter
            text: yearPicker.title
            color: Vesperin.fgMuted
            font.family: Vesperin.sans; font.pixelSize: 12
        }
        SlackMenuPicker {
            objectName: "yearMenu"
            title: yearPicker.title
            width: yearPicker.width - yearTitle.width - yearPicker.spacing
            choices: yearPicker.years
            currentIndex: (yearPicker.years, SlackDateFilter.yearIndexOf(yearPicker.date))
            onChosen: (i) => yearPicker.picked(SlackDateFilter.yearChoice(yearPicker.date, yearPicker.years[i]))
        }
    }

    // The title, a month menu and a year menu.
    component MonthPicker: Row {
        id: monthPicker
        property string title
        property var years: []
        property date date
        signal picked(var value)
        spacing: 5
        Text {
            id: monthTitle
            anchors.verticalCenter: parent.verticalCenter
            text: monthPicker.title
            color: Vesperin.fgFaint
            font.family: Vesperin.mono; font.pixelSize: 10; font.weight: Font.Medium
        }
        SlackMenuPicker {
            objectName: "monthMenu"
            title: monthPicker.title + " month"
            width: (monthPicker.width - monthTitle.width - 2 * monthPicker.spacing) * 0.58
            choices: SlackDateFilter.months()
            currentIndex: isNaN(monthPicker.date.getTime()) ? -1 : monthPicker.date.getMonth()
            onChosen: (i) => monthPicker.picked(SlackDateFilter.monthChoice(monthPicker.date, i + 1))
        }
        SlackMenuPicker {
            objectName: "monthYearMenu"
            title: monthPicker.title + " year"
            width: (monthPicker.width - monthTitle.width - 2 * monthPicker.spacing) * 0.42
            choices: monthPicker.years
            currentIndex: (monthPicker.years, SlackDateFilter.yearIndexOf(monthPicker.date))
            onChosen: (i) => monthPicker.picked(SlackDateFilter.monthYearChoice(monthPicker.date, monthPicker.years[i]))
        }
    }
}
