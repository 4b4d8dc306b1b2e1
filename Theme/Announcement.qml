// What a screen reader says once as it comes, while the keys stay where they
// are: an alert that shows anew with each text. A conversation's newest
// reply (`replyId`, `reply`) is said once it is complete (`busy` over), and
// each reply once; the one that stood there as the view opened is not said,
// nor the one a conversation opened in its place comes with (`standingId`).
//     Announcement { replyId: messages.newestReplyId; reply: messages.newestReply; busy: thinking }
import QtQuick

Item {
    id: announcement
    property string replyId: ""
    property string reply: ""
    property bool busy: false
    property string standingId: ""
    // The text said last, and the reply it was.
    property string said: ""
    property string saidId: ""
    property bool ready: false

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: said

    function say(text: string) {
        said = text;
        visible = false;
        visible = true;
    }
    function sayNewest() {
        if (!ready || busy || replyId === "" || replyId === saidId)
            return;
        saidId = replyId;
        if (replyId !== standingId)
            say(reply);
    }
    // (Once the change is over: a new reply brings its id and its text
    // together, and the id's handler would still read the text before it.)
    onReplyIdChanged: Qt.callLater(sayNewest)
    onReplyChanged: Qt.callLater(sayNewest)
    onBusyChanged: Qt.callLater(sayNewest)
    Component.onCompleted: {
        saidId = replyId;
        ready = true;
    }
}
