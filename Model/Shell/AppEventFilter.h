// An event filter on the whole application, made and installed once however
// often it is asked for (later calls, and calls before the application
// exists, do nothing).
#pragma once

#include <QCoreApplication>

template <class Filter>
void installAppEventFilterOnce()
{
    static Filter* filter = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (filter || !app)
        return;
    filter = new Filter(app);
    app->installEventFilter(filter);
}
