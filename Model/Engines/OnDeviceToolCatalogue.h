// The tools the on-device model may call: twelve or thirteen while it
// answers questions about the user's files (forwarded to the reading tool
// set), five to seven during a studio analysis (forwarded to the studio's
// dispatcher). Each has a fixed name and description, argument fields with a
// guide text the model reads, and the dispatcher keys its fields become.
#pragma once

#include "Model/Engines/LocalModel.h"
#include "Model/Engines/ToolAnswer.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace OnDeviceToolCatalogue {

// Runs one tool by name with dispatcher arguments; never fails (a failure is
// result text).
using Dispatch = std::function<ToolAnswer(const QString& name, const QJsonObject& args)>;
// Receives the activity line of every call, from whichever thread runs it.
using Activity = std::function<void(const QString& line)>;

struct Field {
    enum class Kind { text, integer };
    QString name; // as the model writes it
    Kind kind = Kind::text;
    QString guide;
};

struct ToolRecord {
    QString name;
    QString description;
    QList<Field> fields; // in the order the model is shown them
};

// Every chat tool, sql_query last; every studio tool, sql_query then run_python last.
const QList<ToolRecord>& chatRecords();
const QList<ToolRecord>& studioRecords();

// The JSON schema of a record's argument object: one property per field with
// its plain type and guide, all required. The "required" list keeps the
// fields' order (a JSON object's keys do not).
QJsonObject schema(const ToolRecord& record);

// The dispatcher's arguments for the model's argument object, or nothing when
// a field is missing or of the wrong kind. Values pass unchanged: the
// dispatchers keep their own defaults and bounds.
std::optional<QJsonObject> dispatchArguments(const ToolRecord& record, const QJsonObject& generated);

// The callable tool: converts the arguments, runs `dispatch`, reports the
// activity line, then hands back the result unchanged. Arguments that do not
// convert reach no dispatcher and report no activity.
LocalTool tool(const ToolRecord& record, Dispatch dispatch, Activity onActivity);

// The chat tools in order; sql_query only `withSql`.
QList<LocalTool> chatTools(const Dispatch& dispatch, const Activity& onActivity, bool withSql);
// The studio tools in order; sql_query only `withSql`, run_python only `withPython`.
QList<LocalTool> studioTools(const Dispatch& dispatch, const Activity& onActivity, bool withSql, bool withPython);

} // namespace OnDeviceToolCatalogue
