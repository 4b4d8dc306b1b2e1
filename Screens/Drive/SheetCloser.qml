// Closing a destination sheet: its backdrop, close button and "Cancel" all
// clear the one flag that shows it, and nothing else.
import QtQuick

QtObject {
    // The object that holds the flag, and the flag's name.
    property QtObject owner
    property string flag
    function close() { owner[flag] = false; }
}
