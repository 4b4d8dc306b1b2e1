// What a feature's state object may reach of the application: the index, the
// settings file, timers and the clock, the toast and navigation. AppState
// fills one and hands it to every feature object it owns; a feature gets
// nothing else of AppState, so it can be built and tested on its own (tests
// fill the slots with a temporary store, a manual timer source and a fixed
// clock). Every pointer outlives the feature objects.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class SQLiteStore;
class Settings;
class TimerSource;

// What a toast reports: a note (something done, under way or worth knowing)
// or a failure (something that could not be done, failed or was refused),
// which the window draws with the warning symbol and keeps until dismissed.
enum class ToastKind { note, failure };

struct FeatureContext {
    // The index store; null until start-up has opened it (feature objects are
    // made before start-up runs, so they ask for it when they need it).
    std::function<SQLiteStore*()> openStore;
    // The same store, shared, for reads that run in the background and may
    // end after the feature object is gone. Unset in tests that keep their
    // store alive themselves.
    std::function<std::shared_ptr<SQLiteStore>()> shareStore;
    Settings* settings = nullptr;
    TimerSource* timers = nullptr;
    // The one clock of the application (AppServices::clock).
    std::function<QDateTime()> clock;
    // Shows a short message over the main window (ShellState::flashToast).
    std::function<void(const QString& message)> toast;
    // Shows a failure over the main window (ShellState::flashFailure). Unset,
    // a failure goes to `toast` like any other message.
    std::function<void(const QString& message)> failureToast;
    // Takes a failure off the window while it still shows `message`, once
    // what it reported has been put right (ShellState::withdrawFailure).
    std::function<void(const QString& message)> failureWithdrawn;
    // Shows a top-level screen by its raw name ("find", "sources", ...).
    std::function<void(const QString& screen)> goScreen;

    SQLiteStore* store() const { return openStore ? openStore() : nullptr; }
    // shareStore's answer, or the plain store (not kept alive) without it.
    std::shared_ptr<SQLiteStore> sharedStore() const
    {
        if (shareStore)
            return shareStore();
        return std::shared_ptr<SQLiteStore>(std::shared_ptr<SQLiteStore>(), store());
    }
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    void flashToast(const QString& message, ToastKind kind = ToastKind::note) const
    {
        if (kind == ToastKind::failure && failureToast)
            failureToast(message);
        else if (toast)
            toast(message);
    }
    void flashFailure(const QString& message) const { flashToast(message, ToastKind::failure); }
    void withdrawFailure(const QString& message) const
    {
        if (failureWithdrawn)
            failureWithdrawn(message);
    }
    void showScreen(const QString& screen) const
    {
        if (goScreen)
            goScreen(screen);
    }
};
