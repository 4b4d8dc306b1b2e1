// The thin bar under a syncing Slack workspace: files done of the run's
// files, over a track in the full width offered.
import QtQuick
import Korvane.Theme

ProgressTrack {
    objectName: "slackProgressBar"
    implicitHeight: 3
    height: 3
    fillName: "slackProgressFill"
}
