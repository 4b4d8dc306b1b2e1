#include "tests/Shell/QuickAccessTestSupport.h"

#include "Platform/Desktop/FileOpener.h"

#include <QDesktopServices>

// Files opened from rows reach the handler only when the opener hands them
// to QDesktopServices rather than to the desktop's opener.
UrlCatcher::UrlCatcher()
{
    QDesktopServices::setUrlHandler("file", this, "open");
    FileOpener::setOpenThroughUrlHandler(true);
}

UrlCatcher::~UrlCatcher()
{
    FileOpener::setOpenThroughUrlHandler(false);
    QDesktopServices::unsetUrlHandler("file");
}

void UrlCatcher::open(const QUrl& url) { opened << url.toLocalFile(); }
