// The editing kit of the studio's live preview: the scripts that make the
// page editable in place while manual editing is on, and undo that when it
// ends. Pure functions; the bridge (StudioWebView) runs them in the page.
//
// While the kit runs, every text of the page is editable (`designMode`), each
// picture carries a `data-korvane-id` ("li" + a counter), and a click selects
// a picture, chart or video (with Alt, any block) under a resize box with a
// size badge and eight handles. Pictures and charts keep their proportions
// while resized unless Shift is held; blocks resize freely unless Shift is
// held; nothing gets smaller than 16 × 16 pixels. The new size is written as
// the element's inline width and height (with important priority), so it
// stays when the page is read back. A double click on a picture posts
// {type: "replaceImage", id} to the page's "korvane" handler. The resize box
// is marked `data-korvane-preview`, so it never reaches a saved version.
//
// Page globals: `window.__korvaneEditing` (true while editing; every listener
// of the kit does nothing while it is false) and `window.__korvaneKitCleanup`
// (tears the kit down: its listeners, its selection and its box).
#pragma once

#include <QString>

namespace StudioEditingKit {

// Turns editing on in the open page. Run on every start: a kit already in
// the page is torn down first, so the page never keeps stale listeners or a
// second box.
QString script();

// Turns editing off: the kit's listeners and its box go; the text and sizes
// edited stay in the page.
QString leaveScript();

// The page text with the kit in it (a script marked `data-korvane-preview`,
// carrying `nonce` for the page's script policy) that starts once the page
// has been read, so a page loaded or written while editing is on is
// editable from the start. An empty page stays empty.
QString withKit(const QString& page, const QString& nonce);

} // namespace StudioEditingKit
