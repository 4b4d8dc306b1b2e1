// How the file actions' records write identifiers and times in their JSON
// (the plan record of a reorganisation, the operations journal): identifiers
// in upper-case 8-4-4-4-12 form, times as ISO 8601 in UTC with whole seconds
// and a trailing "Z". Reading accepts exactly these forms.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace ActionJson {

QString uuidText(const QUuid& id);
std::optional<QUuid> uuid(const QJsonValue& value);

QString dateText(const QDateTime& time);
std::optional<QDateTime> date(const QJsonValue& value);

// A required array of strings; none when the value is anything else.
std::optional<QStringList> strings(const QJsonValue& value);

// The object pretty-printed (keys are kept sorted by QJsonObject).
QByteArray pretty(const QJsonValue& value);

} // namespace ActionJson
