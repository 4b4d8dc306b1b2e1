/*
 * Collects the local paths of file URLs opened through QDesktopServices while a catcher lives.
 */
#include "tests/Shell/QuickAccessTestSupport.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }

UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler("file"); }

void UrlCatcher::open(const QUrl& url) { opened << url.toLocalFile(); }
