#include "Platform/AtomicFile.h"

#include "Platform/Paths.h"

#include <QSaveFile>

namespace AtomicFile {

std::optional<QString> write(const QString& path, const QByteArray& bytes, const Options& options)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (options.ownerOnly)
        Paths::restrictToOwner(out.handle());
    if (out.write(bytes) != bytes.size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return why;
    }
    if (options.beforeCommit && !options.beforeCommit(out)) {
        out.cancelWriting();
        return QStringLiteral("the write was abandoned");
    }
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

} // namespace AtomicFile
