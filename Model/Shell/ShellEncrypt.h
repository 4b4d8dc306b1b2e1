// The Encrypt screen's texts (EncryptScreenKit) as the singleton `EncryptKit`
// of Korvane.Shell; each engine gets its own stateless instance.
#pragma once

#include "Model/Vault/EncryptScreenKit.h"

#include <QJSEngine>
#include <QtQml/qqmlregistration.h>

struct EncryptKitSingleton {
    Q_GADGET
    QML_FOREIGN(EncryptScreenKit)
    QML_NAMED_ELEMENT(EncryptKit)
    QML_SINGLETON

public:
    static EncryptScreenKit* create(QQmlEngine*, QJSEngine*) { return new EncryptScreenKit; }
};
