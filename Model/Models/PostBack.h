// How background work hands its result back to a feature object.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <utility>

// `fn` runs later on the main thread, where the feature objects live, unless
// `target` is gone by then: nothing is posted for an object already gone, and
// a post still queued when it goes is dropped. The post goes to the
// application object and whether `target` lives is asked there: the caller
// (a worker, mostly) never touches `target` itself, which the main thread may
// be deleting at that very moment (posting to it read its freed memory).
template <class T, class F>
void postWhileAlive(const QPointer<T>& target, F fn)
{
    if (target.isNull())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, fn = std::move(fn)]() mutable {
            if (target)
                fn();
        },
        Qt::QueuedConnection);
}

// `fn` runs later on the main thread with the object, unless the object is
// gone by then (the same single post as postWhileAlive's).
template <class T>
void postBack(QPointer<T> target, std::function<void(T&)> fn)
{
    postWhileAlive(target, [target, fn = std::move(fn)] { fn(*target); });
}
