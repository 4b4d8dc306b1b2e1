// The type filter beside the search results.
import QtQuick

Item {
    implicitWidth: 234
}
