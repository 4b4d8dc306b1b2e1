// The shell's shared objects as QML singletons of Korvane.Shell: the theme
// (`Vesperin`), the shell's helpers (`ShellKit`), the formatting of figures
// and paths (`Format`) and the application state (`AppState`). Each already
// exists when a view loads; these declarations hand QML that one instance (the
// objects stay owned by C++) instead of letting an engine construct its own.
#pragma once

#include "Model/AppState/AppState.h"
#include "Model/Models/FormatKit.h"
#include "Model/Models/Vesperin.h"
#include "Model/Shell/ShellKit.h"

#include <QJSEngine>
#include <QtQml/qqmlregistration.h>

struct VesperinSingleton {
    Q_GADGET
    QML_FOREIGN(Vesperin)
    QML_NAMED_ELEMENT(Vesperin)
    QML_SINGLETON

public:
    static Vesperin* create(QQmlEngine*, QJSEngine*)
    {
        QJSEngine::setObjectOwnership(Vesperin::instance(), QJSEngine::CppOwnership);
        return Vesperin::instance();
    }
};

struct ShellKitSingleton {
    Q_GADGET
    QML_FOREIGN(ShellKit)
    QML_NAMED_ELEMENT(ShellKit)
    QML_SINGLETON

public:
    static ShellKit* create(QQmlEngine*, QJSEngine*)
    {
        QJSEngine::setObjectOwnership(ShellKit::instance(), QJSEngine::CppOwnership);
        return ShellKit::instance();
    }
};

struct FormatSingleton {
    Q_GADGET
    QML_FOREIGN(FormatKit)
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON

public:
    static FormatKit* create(QQmlEngine*, QJSEngine*)
    {
        QJSEngine::setObjectOwnership(FormatKit::instance(), QJSEngine::CppOwnership);
        return FormatKit::instance();
    }
};

struct AppStateSingleton {
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState* create(QQmlEngine*, QJSEngine*)
    {
        AppState* state = AppState::qmlInstance();
        Q_ASSERT_X(state, "AppState singleton", "a view was loaded before the state was named");
        if (state)
            QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};
