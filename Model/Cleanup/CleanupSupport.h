// What the clean-up state's files share: handing work to the executor and
// results back to the main thread, and the few texts their toasts and
// questions are made of.
#pragma once

#include "Model/Cleanup/CleanupState.h"
#include "Model/Models/Format.h"
#include "Model/Models/PostBack.h"
#include "Model/Search/LatestRun.h"

#include <QFileInfo>
#include <QPointer>

#include <functional>

namespace CleanupSupport {

inline QString plural(qint64 n, const QString& one, const QString& many)
{
    return groupedNumber(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

inline QString bytesText(qint64 bytes) { return byteSizeOrDash(bytes); }

inline QString lastComponent(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// A background run whose continuation is handed back to the state.
inline void background(CleanupState* state, const std::shared_ptr<SearchExecutor>& executor,
                       std::function<std::function<void()>()> work)
{
    runInBackground(*executor, state, std::move(work));
}

} // namespace CleanupSupport
