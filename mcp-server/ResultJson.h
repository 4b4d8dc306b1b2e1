// How tool answers are written as text: pretty-printed JSON with two-space
// indentation, " : " between key and value, keys sorted at every level, "/"
// written as "\/", integers as plain numbers. Assistants read these texts.
#pragma once

#include <QJsonValue>
#include <QString>

namespace ResultJson {

// The answer text of `value` (an object or an array); "null" when the value
// cannot be written as JSON (a number that is not finite).
QString render(const QJsonValue& value);

} // namespace ResultJson
