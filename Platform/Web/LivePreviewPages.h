// The pages of the studio's live preview: a QML web view on a profile of its
// own, with the same confinement as the offscreen pages (OffscreenWeb). A
// preview page is served at korvane-web://<host>/index.html; a relative
// address in it (media/chart.png, assets/logo.svg) is looked up under the
// page's folders in their order, the first folder holding the file winning.
// Nothing else on disk is served (no "..", no link leading out of a folder),
// and every request that is not for the page's own scheme, data: or blob: is
// blocked: the preview never reaches the network.
//
// Main thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;
class QWebEngineProfile;

namespace LivePreviewPages {

// A new page host (no page yet) and its removal.
QString addHost();
void removeHost(const QString& host);

// What the host serves from now on: its page and its folders.
void setPage(const QString& host, const QByteArray& html, const QStringList& folders);

// korvane-web://<host>/index.html; `generation` goes into the query so that
// each load is a new address.
QUrl indexUrl(const QString& host, quint64 generation);

// The file a host serves for `urlPath` (as the page asks for it), or empty
// when the path names nothing inside its folders.
QString resolve(const QString& host, const QString& urlPath);

// The live preview's profile (a QQuickWebEngineProfile, off the record, with
// the scheme handler and the request filter), made on first use; the QML web
// view takes it as its `profile`.
QObject* quickProfile();

// Puts the same scheme handler and request filter on a widget profile (the
// tests drive a preview page without QML this way).
void installOn(QWebEngineProfile* profile);

} // namespace LivePreviewPages
