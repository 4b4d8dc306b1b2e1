// What a screen shows until its own view is built: the page frame with its title.
import QtQuick
import Korvane.Theme
import Korvane.Shell

PageScaffold {
    objectName: "placeholderScreen"
    property string screenTitle: ShellKit.screenTitle(String(AppState.shell.screen))
    title: screenTitle
    sub: "This part of Korvane arrives in a coming version."
}
