#include "tests/mcp-server/McpFixture.h"

#include "Model/Store/SQLiteStore.h"
#include "Platform/SentenceEmbedding.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sqlite3.h>

IndexFixture::IndexFixture(const TempHome& home)
{
    {
        SQLiteStore store(home.dataHome()); // the app's schema, as the app makes it
        m_dbPath = store.dbPath();
    }
    sqlite3_open_v2(QFile::encodeName(m_dbPath).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(m_db, 3000);
}

IndexFixture::~IndexFixture() { sqlite3_close_v2(m_db); }

void IndexFixture::run(const QString& sql, const QVariantList& binds)
{
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(m_db) << " in " << sql.toStdString();
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        if (v.isNull()) {
            sqlite3_bind_null(st, i + 1);
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(st, i + 1, v.toDouble());
        } else {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(m_db);
    sqlite3_finalize(st);
}

void IndexFixture::file(const QString& path, const QVariant& grp, const QVariant& size, const QVariant& modified)
{
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QString ext = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    run("INSERT INTO file(path, name, ext, grp, size, modified) VALUES(?,?,?,?,?,?)",
        {path, name, ext, grp, size, modified});
}

void IndexFixture::nominate(const QString& path, bool allowContent)
{
    run("INSERT OR REPLACE INTO mcp_exposure(path, allow_content, created_at) VALUES(?,?,1700000000)",
        {path, allowContent ? 1 : 0});
}

void IndexFixture::analysis(const QString& path, const QVariant& summary, const QString& entities,
                            const QString& method)
{
    run("INSERT OR REPLACE INTO analysis(path, summary, entities, method, analyzed_at) VALUES(?,?,?,?,1700000000)",
        {path, summary, entities, method});
}

void IndexFixture::embed(const QString& path, const QString& text)
{
    const auto v = SentenceEmbedding::shared().storedVector(text);
    ASSERT_FALSE(v.empty());
    run("INSERT OR REPLACE INTO embedding(path, dim, vec) VALUES(?,?,?)",
        {path, qint64(v.size()), SentenceEmbedding::toBlob(v)});
}

void IndexFixture::chunk(const QString& path, int ord, const QString& text)
{
    const auto v = SentenceEmbedding::shared().storedVector(text);
    ASSERT_FALSE(v.empty());
    run("INSERT OR REPLACE INTO chunk(path, ord, start, text, dim, vec) VALUES(?,?,0,?,?,?)",
        {path, ord, text, qint64(v.size()), SentenceEmbedding::toBlob(v)});
}

QStringList IndexFixture::auditRows() const
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT verb, object, result, severity FROM audit_event ORDER BY id", -1, &st,
                           nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < 4; ++i)
                cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << cols.join('|');
        }
    }
    sqlite3_finalize(st);
    return out;
}

McpRun runMcp(const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp"), {});
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "korvane-mcp did not end";
        p.kill();
        p.waitForFinished();
    }
    return {p.readAllStandardOutput(), p.readAllStandardError(), p.exitCode(), p.exitStatus()};
}

LiveMcp::LiveMcp()
{
    m_process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp"), {});
    EXPECT_TRUE(m_process.waitForStarted(10000));
}

LiveMcp::~LiveMcp()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QJsonObject LiveMcp::request(const QJsonObject& message)
{
    m_process.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    QDeadlineTimer deadline(60000);
    while (!m_process.canReadLine() && !deadline.hasExpired())
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

QJsonObject LiveMcp::callTool(const QString& name, const QJsonObject& args)
{
    return request({{"jsonrpc", "2.0"},
                    {"id", m_nextId++},
                    {"method", "tools/call"},
                    {"params", QJsonObject{{"name", name}, {"arguments", args}}}})
        .value("result")
        .toObject();
}

ToolText toolText(const QJsonObject& result)
{
    return {result.value("content").toArray().at(0).toObject().value("text").toString(),
            result.value("isError").toBool()};
}

QStringList fieldOf(const QJsonArray& items, const char* key)
{
    QStringList out;
    for (const auto& v : items)
        out << v.toObject().value(key).toVariant().toString();
    return out;
}
