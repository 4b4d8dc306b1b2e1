// A date field of the Slack date filter: day, month and year menus on one
// date. A choice writes the date it forms (a day past the month's end becomes
// the month's last day); the date's time of day is kept.
pragma ComponentBehavior: Bound
import QtQuick
import Korvane.Slack

Row {
    id: field
    property date date
    // Which date it is ("From", "Through"), for its menus' names.
    property string label
    signal picked(date value)

    readonly property bool valid: !isNaN(date.getTime())
    readonly property int year: valid ? date.getFullYear() : 0
    readonly property int month: valid ? date.getMonth() + 1 : 1
    readonly property int day: valid ? date.getDate() : 1
    // The usual years, and the date's own year when it lies outside them.
    readonly property var years: {
        const list = SlackDateFilter.yearList();
        if (field.valid && list.indexOf(field.year) < 0) {
            list.push(field.year);
            list.sort((a, b) => b - a);
        }
        return list;
    }
    readonly property var dayChoices: {
        const out = [];
        const n = SlackDateFilter.days(field.year, field.month);
        for (let d = 1; d <= n; ++d)
            out.push(String(d));
        return out;
    }

    function write(y, m, d) {
        const v = SlackDateFilter.dayChoice(field.date, y, m, d);
        if (v !== undefined)
            field.picked(v);
    }

    spacing: 4

    SlackMenuPicker {
        objectName: "dayMenu"
        title: field.label + " day"
        width: 54
        choices: field.dayChoices
        currentIndex: field.valid ? field.day - 1 : -1
        onChosen: (i) => field.write(field.year, field.month, i + 1)
    }
    SlackMenuPicker {
        objectName: "dayMonthMenu"
        title: field.label + " month"
        width: 66
        choices: SlackDateFilter.shortMonths()
        currentIndex: field.valid ? field.month - 1 : -1
        onChosen: (i) => field.write(field.year, i + 1, field.day)
    }
    SlackMenuPicker {
        objectName: "dayYearMenu"
        title: field.label + " year"
        width: 72
        choices: field.years
        currentIndex: field.valid ? field.years.indexOf(field.year) : -1
        onChosen: (i) => field.write(field.years[i], field.month, field.day)
    }
}
