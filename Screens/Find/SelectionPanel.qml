// The actions on the ticked search results.
import QtQuick

Item {
    implicitWidth: 256
}
