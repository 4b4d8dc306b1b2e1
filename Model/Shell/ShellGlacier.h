// The Glacier page's computed values (GlacierScreenKit) as the singleton
// `GlacierKit` of Korvane.Shell; each engine gets its own stateless instance.
#pragma once

#include "Model/Drive/GlacierScreenKit.h"

#include <QJSEngine>
#include <QtQml/qqmlregistration.h>

struct GlacierKitSingleton {
    Q_GADGET
    QML_FOREIGN(GlacierScreenKit)
    QML_NAMED_ELEMENT(GlacierKit)
    QML_SINGLETON

public:
    static GlacierScreenKit* create(QQmlEngine*, QJSEngine*) { return new GlacierScreenKit; }
};
