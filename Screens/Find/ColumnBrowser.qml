// Stands in for the column layout of Browse until it is built.
import QtQuick

Item {
    objectName: "columnBrowser"
}
