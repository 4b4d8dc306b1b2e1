// What of a program's log reports a fault of its screens.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The logged warnings that come from QML: what Qt writes of a QML fault
// ("qrc:/…/X.qml:12:5: …", "file:///…qml: …", a failed load, a component
// that cannot be made, binding loops).
inline QStringList qmlProblemsIn(const QStringList& warnings)
{
    static const QRegularExpression fault(QStringLiteral(
        R"((\.qml|QML|QQmlApplicationEngine failed|QQmlComponent: |Binding loop))"));
    QStringList out;
    for (const QString& w : warnings)
        // (Qt WebEngine 6.4 registers its value types so, and says so.)
        if (fault.match(w).hasMatch() && !w.contains(QLatin1String("You should not use it as a QML type")))
            out << w;
    return out;
}
