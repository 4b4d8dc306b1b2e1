// The ".korvane" package the assistant makes of a selection: a zip holding a
// "files" folder with a copy of each file, "manifest.json" and
// "korvane.sqlite" with the files' index rows. Transfer bundles use the same
// extension with another manifest, so the manifest names its format and a
// reader of either kind can tell them apart.
#pragma once

#include <QJsonObject>
#include <QString>

namespace AssistantPackage {

// The manifest's "format" value.
inline const QString formatName = QStringLiteral("korvane-assistant-package");
inline constexpr int formatVersion = 1;

// Whether a manifest is that of an assistant package.
inline bool isAssistantPackage(const QJsonObject& manifest)
{
    return manifest.value(QStringLiteral("format")).toString() == formatName;
}

} // namespace AssistantPackage
