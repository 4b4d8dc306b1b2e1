// The one set of read-only tools every answer engine offers a language model,
// so that it looks into the user's index instead of guessing: the files the
// conversation is about (the scope), searches of the index, passages, cached
// summaries, windows of a file's text, the folder tools and sql_query. A tool
// is called by name with JSON arguments and answers the result for the model
// and a short activity line for the user. No tool writes anything, and a tool
// opens a file only when the access rule grants it.
//
// `run` is synchronous and may be called from several threads at once; the
// scope is the only shared state and is copied under its lock.
#pragma once

#include "Model/Engines/Retrieval.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Engines/ToolAnswer.h"
#include "Model/Models/ScannedFile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class SQLiteStore;

class InsightTools {
public:
    struct Services {
        // The chosen source folders, asked at each file access.
        std::function<QStringList()> roots;
        // A text's sentence vector (the device's sentence embedding by default).
        Retrieval::Embedder embed = Retrieval::defaultEmbedder();
        // A file's plain text by path and extension: the owner passes
        // enrichment's reader (Content::extractText); none reads no text.
        Retrieval::Extractor extractText;
        // The moment relative dates of a request are measured from.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    // One tool description: the name the model calls, what it is told, the
    // JSON-schema properties of its arguments and the required names.
    struct Spec {
        QString name;
        QString description;
        QJsonObject parameters;
        QStringList required;
    };

    InsightTools(SQLiteStore& store, Services services);

    // The in-scope files, in the owner's order; replaced whole.
    std::vector<ScannedFile> scope() const;
    void setScope(std::vector<ScannedFile> files);

    // Runs the tool `name` (exact, with case) with `args`; an unknown name is
    // answered, never thrown.
    ToolAnswer run(const QString& name, const QJsonObject& args) const;

    // Every tool's description in dispatch order: twelve, and sql_query as the
    // thirteenth when its duckdb command is found (looked up on every call).
    static std::vector<Spec> specs();
    // The same in the function-calling form of chat-completions endpoints.
    static QJsonArray openAISpecs();

    // At most this many files are listed by list_scope.
    static constexpr int kListedScope = 100;
    static constexpr int kMaxChunkChars = 12000;

private:
    ToolAnswer listScope() const;
    ToolAnswer searchIndex(const QJsonObject& args) const;
    ToolAnswer searchFiles(const QJsonObject& args) const;
    ToolAnswer retrievePassages(const QJsonObject& args) const;
    ToolAnswer getSummary(const QJsonObject& args) const;
    ToolAnswer readChunk(const QJsonObject& args) const;

    SQLiteStore& m_store;
    Services m_services;
    ToolAccess m_access;
    mutable std::mutex m_lock; // guards m_scope only
    std::vector<ScannedFile> m_scope;
};

namespace InsightText {
// A full internet date-time ("2024-03-01T10:00:00Z", "…+02:00"); nothing for
// a date alone or any other form.
std::optional<QDateTime> internetDateTime(const QString& text);
} // namespace InsightText
