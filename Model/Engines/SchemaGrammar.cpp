/*
 * Holds a model's output to a fixed shape: one function turns a JSON schema into a grammar through
 * llama.cpp, the other builds the schema of a step in which the model either calls a tool or
 * answers. That schema is plain JSON and needs no runtime, whereas the grammar does.
 */
#include "Model/Engines/SchemaGrammar.h"

#include <QJsonArray>
#include <QJsonDocument>

#ifdef KORVANE_HAVE_LLAMA
#include <json-schema-to-grammar.h>
#endif

namespace SchemaGrammar {

QString fromSchema(const QJsonObject& schema, QString* error)
{
#ifdef KORVANE_HAVE_LLAMA
    // Failures in parsing or conversion arrive as exceptions and end here as an empty string;
    // `error` may be null and is left untouched on success.
    try {
        const QByteArray text = QJsonDocument(schema).toJson(QJsonDocument::Compact);
        const common_json parsed = common_json::parse(text.toStdString());
        return QString::fromStdString(json_schema_to_grammar(parsed, true));
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
#else
    Q_UNUSED(schema);
    if (error)
        *error = QStringLiteral("the llama.cpp runtime is not built in");
    return {};
#endif
}

QJsonObject toolStepSchema(const QList<QPair<QString, QJsonObject>>& tools)
{
    const QJsonObject answer{
        {"type", "object"},
        {"properties", QJsonObject{{"answer", QJsonObject{{"type", "string"}}}}},
        {"required", QJsonArray{"answer"}},
        {"additionalProperties", false},
    };
    if (tools.isEmpty())
        return answer;
    QJsonArray forms;
    for (const auto& [name, parameters] : tools) {
        QJsonObject arguments = parameters;
        // A tool that declares no parameters accepts any object as its arguments.
        if (arguments.isEmpty())
            arguments = QJsonObject{{"type", "object"}};
        // The constant name ties each tool to its own argument schema, so one tool cannot be
        // called with another's.
        forms.append(QJsonObject{
            {"type", "object"},
            {"properties", QJsonObject{{"tool", QJsonObject{{"const", name}}}, {"arguments", arguments}}},
            {"required", QJsonArray{"tool", "arguments"}},
            {"additionalProperties", false},
        });
    }
    forms.append(answer);
    return QJsonObject{{"anyOf", forms}};
}

} // namespace SchemaGrammar
