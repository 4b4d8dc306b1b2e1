// Formatting helpers shared by every feature of the state object.
#include "Model/AppState/AppState.h"

#include <QLocale>

QString AppState::grouped(qint64 n)
{
    const QString text = QLocale().toString(n);
    return text.isEmpty() ? QString::number(n) : text;
}
