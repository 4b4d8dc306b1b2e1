// How background work hands its result back to a feature object.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <utility>

// `fn` runs later on the main thread with the object, unless the object is
// gone by then.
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

// `fn` runs later on `target`'s own thread, unless `target` is gone by then:
// nothing is posted for an object already gone, and a post still queued when
// it goes is dropped.
template <class T, class F>
void postWhileAlive(const QPointer<T>& target, F fn)
{
    T* obj = target.data();
    if (!obj)
        return;
    QMetaObject::invokeMethod(
        obj,
        [target, fn = std::move(fn)]() mutable {
            if (target)
                fn();
        },
        Qt::QueuedConnection);
}
