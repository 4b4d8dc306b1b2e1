// The main window: the screen that the state names under the top bar, the
// overlays, sheets and toast that features ask for by setting flags on the
// state, and the launch splash. Everything here is driven by `AppState`.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtQml.Models
import Korvane.Files
import Korvane.Sharing
import Korvane.Theme
import Korvane.Shell

ApplicationWindow {
    id: root
    title: "Korvane"
    width: 1320
    height: 880
    minimumWidth: 1180
    minimumHeight: 760
    visible: true
    color: Vesperin.pageBg

    // The controls' colour roles in the app's colours: menus, tooltips and
    // dialogs (popups take their window's palette) then follow Vesperin and
    // its dark scheme instead of the style's light defaults.
    palette {
        window: Vesperin.onyx
        windowText: Vesperin.fg
        base: Vesperin.onyx
        alternateBase: Vesperin.vesperin
        text: Vesperin.fg
        button: Vesperin.vesperin
        buttonText: Vesperin.fg
        brightText: Vesperin.onAccent
        highlight: Vesperin.aurora
        highlightedText: Vesperin.onAccent
        toolTipBase: Vesperin.onyx
        toolTipText: Vesperin.fg
        placeholderText: Vesperin.fgFaint
        link: Vesperin.aurora
        light: Vesperin.charBright
        midlight: Vesperin.charBright
        mid: Vesperin.char
        dark: Vesperin.char
        shadow: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.6 : 0.2)
    }

    // The ring of the stock buttons and fields the keyboard reaches (the
    // theme's controls draw their own).
    StockFocusRing { host: root }

    // An overlay's or sheet's flag: a property of the state, or, as
    // "feature.property", of one of its feature objects.
    function flagOwner(flag) {
        const dot = flag.indexOf(".");
        return dot < 0 ? AppState : AppState[flag.slice(0, dot)];
    }
    function flagName(flag) { return flag.slice(flag.indexOf(".") + 1); }
    readonly property string screen: String(AppState.shell.screen)

    // The tokens follow the appearance setting ("system" follows the desktop).
    Binding {
        target: Vesperin
        property: "appearance"
        value: String(AppState.shell.appearance)
    }

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.ApplicationShortcut
        onActivated: AppState.shell.openQuickSearch()
    }

    // 1. The window background, transparent to clicks.
    Rectangle {
        id: ambientBloom
        anchors.fill: parent
        color: Vesperin.pageBg
    }

    // 2. The main column: top bar and rule (not on the first-run screens), then the screen.
    Column {
        id: mainColumn
        anchors.fill: parent
        // Out of reach of Tab, keys and clicks while a card is over it.
        enabled: !root.overlayUp
        readonly property bool barShown: ShellKit.showsTopBar(root.screen)

        TopNav {
            id: topNav
            objectName: "topNav"
            visible: mainColumn.barShown
            width: parent.width
        }
        Hairline {
            visible: mainColumn.barShown
            width: parent.width
        }
        // Only `source` says what shows: a screen's own view, or the titled
        // page while that view is not built. (A second writer such as
        // `sourceComponent` would reset the source when the screen changes.)
        Loader {
            id: screenBody
            objectName: "screenBody"
            width: parent.width
            height: parent.height - (mainColumn.barShown ? topNav.height + 1 : 0)
            readonly property string viewUrl: ShellKit.screenView(root.screen)
            source: viewUrl !== "" ? viewUrl : Qt.resolvedUrl("PlaceholderScreen.qml")
            onLoaded: {
                fadeIn.restart();
                Qt.callLater(root.keysAfterScreenChange);
            }
            NumberAnimation { id: fadeIn; target: screenBody.item; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutQuad }
        }
    }

    // A card or panel that a flag brings up is over the window.
    readonly property bool overlayUp: root.overlayTakesKeys(false)
    // Whether an overlay that takes the keys is over the window, or also
    // (`orAsked`) one on its way.
    function overlayTakesKeys(orAsked: bool): bool {
        for (let i = 0; i < overlays.count; ++i) {
            const o = overlays.itemAt(i);
            if (o && o.takesKeys && (o.item || (orAsked && o.wanted)))
                return true;
        }
        return false;
    }

    // Keys handed to the window below stay in a sheet that holds them.
    KeyFocus { id: keyFocus }
    // The keys on the first control of the screen showing, ringed.
    function keysToScreen() {
        const body = screenBody.item as Item;
        const first = body ? body.nextItemInFocusChain(true) : null;
        if (first && first !== body && keyFocusInside(first, body))
            first.forceActiveFocus(Qt.TabFocusReason);
    }
    // Whether the keys were last on a control of the screen showing. A
    // button that opens another screen ("Set up in Settings") goes with its
    // screen: the keys it had then go to the first control of the new one,
    // ringed, unless that screen put them somewhere of its own.
    property bool keysWereOnScreen: false
    // The keys on nothing: on the window's own item or the scene's root
    // (where a menu closing leaves them when its button has gone), or left
    // on the screen's loader by a control that went with its screen.
    function keysOnNothing(item: Item): bool {
        return !item || item === root.contentItem || item.parent === null || item === screenBody;
    }
    // Keys in a popup (a menu, a question) count where the popup gives them
    // back: a source's menu whose "Clean up / Optimise" opens another screen
    // goes with the screen its button was on.
    onActiveFocusItemChanged: {
        const item = root.activeFocusItem;
        root.followKeysThroughPopups(item);
        if (keysOnNothing(item))
            return;
        const at = keyFocus.heldByPopup() ? keyFocus.popupOpener() : item;
        if (at)
            keysWereOnScreen = !!screenBody.item && keyFocusInside(at, screenBody.item as Item);
    }
    // The window is active again as another window of the app that had
    // the keys goes (the tray's quick-search panel put away by Escape):
    // keys on nothing go to the first control of the screen, ringed.
    function keysBack() {
        if (keysOnNothing(root.activeFocusItem) && !root.overlayTakesKeys(true) && !keyFocus.heldByPopup())
            root.keysToScreen();
    }
    // A screen reader's press on a control that went with its screen left
    // the keys where they were, on the bar: they go to the new screen too.
    function keysAfterScreenChange() {
        if (root.overlayTakesKeys(true))
            return;
        if ((keysWereOnScreen && keysOnNothing(root.activeFocusItem))
                || (ShellKit.screenReaderPressWent(root) && !keyFocus.heldByPopup()
                    && !(screenBody.item && keyFocusInside(root.activeFocusItem, screenBody.item as Item))))
            root.keysToScreen();
    }
    // The control that opened what now takes the keys: the one a screen
    // reader pressed, since its press acts without moving the keys (what had
    // them then, `keysBefore`, has nothing to do with it), else the one
    // with the keys, where a click or the keyboard brought them.
    function openerOf(keysBefore: Item): Item {
        const pressed = ShellKit.pressedByScreenReader(root);
        return pressed ? pressed : keysBefore;
    }
    // Whether `item` can take the keys back: a control there that Tab
    // reaches, shown and enabled, in this window (on its content or in a
    // popup).
    function canTakeKeys(item: Item): bool {
        return !!item && !root.keysOnNothing(item) && item.activeFocusOnTab && item.visible && item.enabled
               && (root.keyFocusInside(item, root.contentItem) || root.keyFocusInside(item, keyFocus.Overlay.overlay));
    }

    // The popups (the sheets, the questions, the drawn file and folder
    // panels, the menus) all give the keys back here. Qt hands them, as a
    // popup closes, to what had them in the popup below it or in the window
    // before it opened: its opener when the keyboard or a click opened it,
    // not when a screen reader's press did. So each popup's opener is taken
    // as the keys go into it (a popup opened from a popup that has closed
    // meanwhile, a menu's entry, has that one's opener) and given the keys
    // as they come out of it, where Qt left them on nothing or on what had
    // them before (a control a screen moved them to as the popup went keeps
    // them). Where it has gone or is hidden by then (the answer took it
    // away), keys back in the
    // window go to the first control of the screen showing, unless the
    // sheet put them somewhere of its own (its `keysAfter`) or an overlay
    // came as it went; keys back in a popup stay where Qt put them.
    // A popup that takes the keys while the screen's view is being made
    // (the loader holds none yet) came with that screen, as a sheet it puts
    // up on arrival: no control opened it, not even the one whose menu
    // entry brought the screen, and closing, it (and what was opened from
    // it, also as the keys come out of it: the studio's new-document sheet
    // that its start chooser's "Start new" asks for as it closes) gives the
    // keys to the first control of the screen, unless they are on a control
    // of the screen by then.
    // Each entry: {frame, opener, keysThen (what had the keys as it
    // opened), withScreen}, the innermost popup last.
    property var keysPopups: []
    property Item keysBefore: null
    // Where the keys came out of a popup that came with its screen, until
    // they move on.
    property Item keysOutOfArrival: null
    function popupOpen(frame: Item): bool {
        return !!frame && frame.visible && frame.parent === keyFocus.Overlay.overlay;
    }
    function followKeysThroughPopups(item: Item) {
        // (A window that is not active has no keys: they come back to where
        // they were as it is active again.)
        // (Nor do the keys stop on the layer of the popups, or on the
        // scene's root, as one closes.)
        if (!item || item === keyFocus.Overlay.overlay || item.parent === null)
            return;
        const before = root.keysBefore;
        root.keysBefore = item;
        const outOfArrival = root.keysOutOfArrival;
        root.keysOutOfArrival = null;
        const frame = keyFocus.popupFrame();
        const stack = root.keysPopups;
        let at = -1;
        for (let i = 0; i < stack.length; ++i)
            if (stack[i].frame === frame)
                at = i;
        if (frame && at >= 0 && at === stack.length - 1)
            return;
        if (frame && at < 0) {
            // Into a popup that has just opened.
            let withScreen = !screenBody.item || (!!outOfArrival && before === outOfArrival);
            let opener = withScreen ? null : root.openerOf(before);
            for (let i = stack.length - 1; i >= 0; --i)
                if (!root.popupOpen(stack[i].frame) && root.keyFocusInside(opener, stack[i].frame)) {
                    opener = stack[i].opener;
                    withScreen = stack[i].withScreen;
                }
            const open = stack.filter(e => root.popupOpen(e.frame));
            open.push({ frame: frame, opener: opener, keysThen: before, withScreen: withScreen });
            root.keysPopups = open;
            return;
        }
        // Out of the popups above `frame` (or of all of them): back to the
        // opener of the lowest of those.
        const closed = stack.slice(at + 1);
        root.keysPopups = stack.slice(0, at + 1);
        if (closed.length > 0) {
            // (Those under one that came with its screen were the screen
            // before's, as the menu whose entry brought it.)
            const lowest = closed.find(e => e.withScreen) ?? closed[0];
            if (lowest.withScreen)
                root.keysOutOfArrival = item;
            Qt.callLater(() => root.keysBackFromPopup(lowest.opener, lowest.keysThen, frame, lowest.withScreen));
        }
    }
    function keysBackFromPopup(opener: Item, keysThen: Item, frame: Item, withScreen: bool) {
        if (!root.activeFocusItem || keyFocus.popupFrame() !== frame)
            return;
        // Where Qt put them: on the opener (opened from the keys or a
        // click), on nothing, or on what had them before a screen reader's
        // press. Anywhere else something handed them on as the popup went
        // (a screen to the card that took its place, a new screen to its
        // first control): they stay there. Out of one that came with its
        // screen, they stay only on a control of the screen.
        const landed = root.activeFocusItem;
        const stays = withScreen ? root.canTakeKeys(landed) && root.keyFocusInside(landed, screenBody.item as Item)
                                 : landed === opener || (root.canTakeKeys(landed) && landed !== keysThen);
        if (stays)
            return;
        if (root.canTakeKeys(opener)) {
            // Ringed, as the keyboard's place shows where the keys did not
            // go by themselves.
            opener.forceActiveFocus(Qt.TabFocusReason);
            return;
        }
        if (frame)
            return;
        // After the sheet's own landing of the keys, which runs as it closes.
        Qt.callLater(() => Qt.callLater(() => {
            if (root.activeFocusItem === landed && !keyFocus.heldByPopup() && !root.overlayTakesKeys(true))
                root.keysToScreen();
        }));
    }

    function keyFocusInside(item: Item, container: Item): bool {
        for (let p = item; p; p = p.parent)
            if (p === container)
                return true;
        return false;
    }

    // 3. The overlays, bottom to top.
    Repeater {
        id: overlays
        model: ShellKit.overlays()
        Loader {
            id: overlay
            required property var modelData
            required property int index
            objectName: "overlay:" + modelData.view
            anchors.fill: parent
            z: 10 + index
            readonly property bool wanted: modelData.flag === "" ? modelData.url !== ""
                                                                   : !!root.flagOwner(modelData.flag)[root.flagName(modelData.flag)]
            // A view that is not built yet shows as a stand-in card.
            readonly property bool standIn: modelData.url === ""
            active: wanted
            source: standIn ? Qt.resolvedUrl("StandInCard.qml") : modelData.url
            // One that a flag brings up takes the key focus while it shows
            // (the window below is out of reach, so Tab stays inside it),
            // closes on Escape unless it is a progress that runs to its end,
            // and gives the focus back to what had it.
            readonly property bool takesKeys: modelData.flag !== "" && !setAside
            // Set aside as a pill (a run sent to the background): the window
            // below is in reach again, and the keys go back to what had them;
            // brought back as its card, it takes them again.
            readonly property bool setAside: modelData.aside !== ""
                                             && !!root.flagOwner(modelData.aside)[root.flagName(modelData.aside)]
            onSetAsideChanged: {
                if (!item || modelData.flag === "")
                    return;
                if (setAside) {
                    giveFocusBack();
                } else {
                    opener = focusOutside();
                    keyFocus.give(item);
                }
            }
            property Item opener: null
            // Its opener went on to an overlay that came as this one went.
            property bool handedOn: false
            Keys.onEscapePressed: event => {
                event.accepted = takesKeys && modelData.transition !== "none";
                if (event.accepted)
                    root.flagOwner(modelData.flag)[root.flagName(modelData.flag)] = false;
            }
            // What has the focus outside this overlay (a view that puts its
            // own field in focus as it is made already has it when the
            // item arrives), taken as the overlay is asked for. While a
            // popup holds the keys (a menu whose entry asked for the
            // overlay), it is the control the popup would have given them
            // back to (the menu's button): the entry goes with the popup.
            // Keys left on the layer of another overlay that has just closed
            // (a sheet whose confirm asks for this one: the compress sheet
            // and its run's card) come with the control that overlay was to
            // give them back to: this one gives them back there instead.
            function focusOutside() {
                if (keyFocus.holds(overlay))
                    return null;
                if (keyFocus.heldByPopup())
                    return keyFocus.popupOpener();
                for (let i = 0; i < overlays.count; ++i) {
                    const closed = overlays.itemAt(i);
                    if (closed && closed !== overlay && !closed.item && closed.opener && keyFocus.holds(closed)) {
                        const was = closed.opener;
                        closed.opener = null;
                        closed.handedOn = true;
                        return was;
                    }
                }
                return root.openerOf(root.activeFocusItem);
            }
            onWantedChanged: if (wanted && takesKeys) opener = focusOutside()
            onActiveFocusChanged: if (activeFocus && !item && opener) giveFocusBack()
            onItemChanged: {
                if (!takesKeys)
                    return;
                if (item) {
                    opener = opener ? opener : focusOutside();
                    // A popup that holds the keys as the overlay comes (a
                    // menu whose entry asked for it) gives them, closing, to
                    // the window's content: there they go to the overlay
                    // (this loader, a focus scope, and its view).
                    if (keyFocus.heldByPopup()) {
                        overlay.focus = true;
                        item.focus = true;
                    } else {
                        keyFocus.give(item);
                    }
                } else {
                    Qt.callLater(giveFocusBack);
                }
            }
            // Once the window below is back within reach. The control that
            // had the keys may have gone meanwhile, with its screen, or none
            // had them (the first-run tour over the screen after
            // onboarding): then they go to the first control of the screen
            // showing, ringed.
            function giveFocusBack() {
                if (item && !setAside)
                    return;
                // A question that came as it went (the archive's "Move … to
                // the Trash?") holds the keys: closing, it gives them back
                // here, and they go on from here then.
                if (keyFocus.heldByPopup())
                    return;
                const handed = handedOn;
                handedOn = false;
                // (The window's own item had them where nothing did.)
                if (opener && opener !== root.contentItem)
                    keyFocus.give(opener);
                // One hidden meanwhile cannot take them. Its screen may hand
                // them on as the control goes (then they are in the window
                // below already, and stay there); where nothing did, as
                // when it went with its screen (a sheet whose answer opened
                // another: a source's "Enrich", gone with Sources as Prep
                // for AI came), they go to the first control of the screen
                // showing, unless an overlay comes as this one went.
                const landed = opener && opener !== root.contentItem && keyFocus.holds(opener);
                if (!landed && !handed && !root.overlayTakesKeys(true) && !keyFocus.holds(mainColumn) && !keyFocus.heldByPopup())
                    root.keysToScreen();
                opener = null;
            }
            onLoaded: {
                if (standIn) {
                    item.title = modelData.title;
                    item.closable = modelData.transition !== "none";
                    item.close.connect(() => { root.flagOwner(overlay.modelData.flag)[root.flagName(overlay.modelData.flag)] = false; });
                }
                if (modelData.transition === "opacity")
                    appear.restart();
                else if (modelData.transition === "trailing")
                    slide.restart();
            }
            NumberAnimation { id: appear; target: overlay.item; property: "opacity"; from: 0; to: 1; duration: 180 }
            NumberAnimation { id: slide; target: overlay.item; property: "x"; from: overlay.width; to: 0; duration: 260; easing.type: Easing.OutCubic }
        }
    }

    // The modal sheets.
    Instantiator {
        objectName: "sheets"
        model: ShellKit.sheets()
        delegate: Dialog {
            id: sheet
            required property var modelData
            objectName: "sheet:" + modelData.flag
            readonly property bool isVault: modelData.flag === "vault.unlockVaultPath"
            readonly property bool wanted: !!root.flagOwner(modelData.flag)[root.flagName(modelData.flag)]
            // A dialog to assistive technologies, by the sheet's title
            // (which the sheet draws itself).
            title: sheet.modelData.title
            header: null
            footer: null
            parent: root.contentItem
            anchors.centerIn: parent
            modal: true
            dim: true
            padding: 0
            // The key focus, so that Escape reaches it (also once a prompt
            // it asked for has closed).
            focus: true
            visible: wanted
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: {
                // Dismissal resets the condition that presented the sheet.
                if (!wanted)
                    return;
                if (isVault)
                    AppState.vault.dismissUnlock();
                else
                    root.flagOwner(modelData.flag)[root.flagName(modelData.flag)] = false;
            }
            Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28) }
            enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 } }
            exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 } }
            background: Item {}
            contentItem: Loader {
                // A sheet that is not built yet shows as a stand-in card.
                readonly property bool standIn: sheet.modelData.url === ""
                active: sheet.wanted
                source: standIn ? Qt.resolvedUrl("SheetStandIn.qml") : sheet.modelData.url
                onLoaded: {
                    if (standIn) {
                        item.title = sheet.modelData.title;
                        item.close.connect(sheet.close);
                    }
                }
            }
        }
    }

    // A link's request to share files with assistants, until it is answered.
    LinkShareSheet { anchors.fill: parent }

    // The password and place of a zip package, while one is asked for.
    ZipPackageSheet { anchors.fill: parent }

    // The quick preview of a file (Space in a file list), its own window.
    FilePreview {}

    // The question an operation waits on, above the overlays and sheets.
    PromptDialog {
        objectName: "promptDialog"
        parent: root.contentItem
        host: AppState.prompts
    }

    // A step's first-visit pop-up, above the overlays.
    InfoPopupCard {
        anchors.fill: parent
        z: 90
        clearance: Math.max(generalToast.reach, finderToast.reach)
    }

    // 4. The toast, above the overlays.
    Toast {
        id: generalToast
        objectName: "toast"
        z: 100
        message: AppState.shell.toastMsg
        failure: AppState.shell.toastFailure
        onDismissed: AppState.shell.dismissToast()
    }
    // The result line of a link's share with assistants, for its 6 seconds,
    // over the general toast while both show.
    Toast {
        id: finderToast
        objectName: "finderToast"
        z: 100
        message: AppState.shell.finderToast
        lift: generalToast.shown ? generalToast.pillHeight + 10 : 0
    }

    // 5. The launch splash, above everything, fading out when the launch ends.
    Loader {
        id: splash
        objectName: "splash"
        anchors.fill: parent
        z: 200
        readonly property string viewUrl: ShellKit.viewUrl("LaunchSplash")
        active: AppState.shell.launching || opacity > 0
        opacity: AppState.shell.launching ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 550; easing.type: Easing.OutQuad } }
        source: viewUrl !== "" ? viewUrl : Qt.resolvedUrl("LaunchCurtain.qml")
    }

    // The launch sequence: 2.4 seconds of splash, then the launch ends, saved
    // cloud drives are mounted again and the hourly refresh timer starts.
    Timer {
        id: launchWait
        interval: 2400
        running: false
        onTriggered: {
            AppState.shell.finishLaunch();
            AppState.cloud.automountSaved();
            AppState.sources.startAutoIndexTimer();
        }
    }
    // The keys as the window opens, once the splash has gone: on the main
    // search field of the screen shown, if it has one, else on its first
    // control, unringed (the keyboard did not bring them there; the first
    // Tab rings the next). Where they are on something already (a question
    // or a sheet asked for as the window opened), or an overlay holds them
    // (the first-run tour), they stay.
    function keysAtStart() {
        if (!root.keysOnNothing(root.activeFocusItem) || root.overlayTakesKeys(true) || keyFocus.heldByPopup())
            return;
        const body = screenBody.item as Item;
        if (!body)
            return;
        let first = null;
        for (let it = body.nextItemInFocusChain(true); it && it !== body && root.keyFocusInside(it, body);
             it = it.nextItemInFocusChain(true)) {
            if (ShellKit.isSearchField(it)) {
                first = it;
                break;
            }
            if (!first)
                first = it;
            else if (it === first)
                break;
        }
        if (first)
            ShellKit.giveKeysUnringed(first);
        // Given, not brought there by the person: a screen left by a click
        // on the bar takes them nowhere.
        root.keysWereOnScreen = false;
    }
    Connections {
        target: AppState.shell
        function onLaunchingChanged() {
            if (!AppState.shell.launching)
                Qt.callLater(root.keysAtStart);
        }
    }
    Component.onCompleted: {
        if (AppState.shell.launching)
            launchWait.start();
        else
            Qt.callLater(root.keysAtStart);
    }
}
