// What a screen shows until its own view is built: the page frame with its title.
import QtQuick
import Korvane
import Korvane.Shell

PageScaffold {
    property string screenTitle
    title: screenTitle
    sub: "This part of Korvane arrives in a coming version."
}
