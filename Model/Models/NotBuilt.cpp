#include "Model/Models/NotBuilt.h"

#include "Platform/Log.h"

#include <QSet>
#include <QString>

#include <mutex>

namespace NotBuilt {

void note(const char* what)
{
    static std::mutex mutex;
    static QSet<QString> told;
    const QString name = QString::fromUtf8(what);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (told.contains(name))
            return;
        told.insert(name);
    }
    Log::write(QStringLiteral("Korvane: %1 is not built yet; doing nothing").arg(name));
}

} // namespace NotBuilt
