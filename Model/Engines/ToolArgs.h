// Reading a tool call's arguments as a JSON decoder hands them over. An
// argument counts only when it is present and of the expected kind; anything
// else reads as absent, and the tool uses its default without complaint.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ToolArgs {

// A text argument, as passed.
std::optional<QString> text(const QJsonObject& args, const QString& name);
// A text argument trimmed of white space and line breaks; absent when it is
// not a text (an empty text stays empty).
std::optional<QString> trimmed(const QJsonObject& args, const QString& name);
// A whole number (a JSON number without a fraction).
std::optional<qint64> integer(const QJsonObject& args, const QString& name);
// The integer argument, or `fallback`, clamped to `low`…`high`.
qint64 clampedInteger(const QJsonObject& args, const QString& name, qint64 fallback, qint64 low, qint64 high);
// Any number taken as a signed 64-bit count (a fraction is dropped).
std::optional<qint64> bytes(const QJsonObject& args, const QString& name);
std::optional<bool> boolean(const QJsonObject& args, const QString& name);
// A list whose elements are all texts; absent otherwise.
std::optional<QStringList> texts(const QJsonObject& args, const QString& name);

} // namespace ToolArgs
