/*
 * Turns records and enumerations of the state object into values QML can read, and keeps the one
 * AppState that QML is given. Records become maps keyed by field name, and nested values pass
 * through further toQml() overloads. Each map is a snapshot: a change made to it in QML does not
 * reach the C++ record. The keys are plain text that the compiler can't check against QML, so
 * renaming one means changing its readers too. setQmlInstance() has to run before qmlInstance()
 * can return anything but null.
 */
#include "Model/AppState/AppStateQml.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/SourceListModel.h"
#include "Model/AppState/AppState.h"

#include <QPointer>

QVariant toQml(const ChatMsg& v)
{
    return QVariantMap{{"id", toQml(v.id)},
                       {"role", v.role == ChatMsg::Role::user ? QStringLiteral("user") : QStringLiteral("assistant")},
                       {"text", v.text},
                       {"files", toQml(v.files)},
                       {"activity", v.activity}};
}

QVariant toQml(const GlacierItem& v)
{
    return QVariantMap{{"id", v.id},
                       {"origPath", v.origPath},
                       {"glacierPath", v.glacierPath},
                       {"codec", v.codec},
                       {"name", v.name},
                       {"ext", v.ext},
                       {"origSize", v.origSize},
                       {"compSize", v.compSize},
                       {"archivedAt", v.archivedAt}};
}

QVariant toQml(const DriveArchive& v)
{
    return QVariantMap{
        {"name", v.name}, {"path", v.path}, {"size", v.size}, {"volume", v.volume}, {"isLocal", v.isLocal}};
}

namespace AppStateTypes {

using ::toQml;

QVariant toQml(ChatEngine v) { return rawValue(v); }
QVariant toQml(GlacierStatus v) { return rawValue(v); }
QVariant toQml(EncTab v) { return rawValue(v); }
QVariant toQml(EncMethod v) { return rawValue(v); }
QVariant toQml(PackageScope v) { return rawValue(v); }
// Travels as its case name, unlike the enumerations above, which use their raw value.
QVariant toQml(CompressSource v) { return caseName(v); }
// Reuses the JSON form, so a change to toJson() also changes what QML sees.
QVariant toQml(const ShareGroup& v) { return v.toJson().toVariantMap(); }

QVariant toQml(const SharedDisplayGroup& v)
{
    return QVariantMap{
        {"id", v.id}, {"label", v.label}, {"sub", v.sub}, {"kind", v.kind}, {"files", toQml(v.files)}};
}

QVariant toQml(const VaultInfo& v)
{
    return QVariantMap{
        {"path", v.path}, {"name", v.name}, {"method", v.method}, {"files", v.files}, {"size", v.size}};
}

QVariant toQml(const EncItem& v)
{
    return QVariantMap{{"path", v.path}, {"name", v.name}, {"isDir", v.isDir}, {"size", v.size}};
}

QVariant toQml(const GlacierUnitVM& v)
{
    return QVariantMap{{"id", v.id}, {"bytes", v.bytes}, {"status", rawValue(v.status)}, {"frac", v.frac}};
}

QVariant toQml(const PackageItem& v)
{
    return QVariantMap{{"path", v.path},
                       {"name", v.name},
                       {"ext", v.ext},
                       {"size", v.size},
                       {"modified", v.modified},
                       {"fileId", v.fileId ? QVariant(*v.fileId) : QVariant()},
                       {"enriched", v.enriched}};
}

} // namespace AppStateTypes

namespace {
QPointer<AppState>& namedInstance()
{
    // Created on first use and not an owner: the pointer turns null by itself when the AppState is
    // destroyed, so qmlInstance() never hands out a dangling one.
    static QPointer<AppState> instance;
    return instance;
}
} // namespace

void AppState::setQmlInstance(AppState* state) { namedInstance() = state; }

AppState* AppState::qmlInstance() { return namedInstance().data(); }
