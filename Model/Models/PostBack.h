// How background work hands its result to a feature object: `fn` runs later
// on the main thread with the object, unless the object is gone by then.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>

template <class T>
void postBack(QPointer<T> target, std::function<void(T&)> fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, fn = std::move(fn)] {
            if (target)
                fn(*target);
        },
        Qt::QueuedConnection);
}
