// The operations journal of the file tools: the newest receipts, oldest first,
// kept in "assistant-operations.json" in the data folder and rewritten whole,
// atomically, after every action and undo.
#include "Model/AssistantTools/FileAssistantTools.h"

#include "Model/AssistantTools/ActionJson.h"
#include "Platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

FileAssistantTools::FileAssistantTools(Index index, const QString& journalPath)
    : m_index(std::move(index))
    , m_journalPath(journalPath.isEmpty() ? defaultJournalPath() : journalPath)
{
    Paths::makePrivateFolder(QFileInfo(m_journalPath).path());
    loadJournal();
}

QString FileAssistantTools::defaultJournalPath()
{
    return Paths::dataFolder() + QStringLiteral("/assistant-operations.json");
}

void FileAssistantTools::loadJournal()
{
    QFile file(m_journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return;
    QList<AssistantOperationReceipt> loaded;
    for (const QJsonValue& v : doc.array()) {
        const auto r = AssistantOperationReceipt::fromJson(v);
        if (!r)
            return; // one bad entry: the journal is not trusted at all
        loaded << *r;
    }
    if (loaded.size() > journalLimit)
        loaded = loaded.mid(loaded.size() - journalLimit);
    std::lock_guard guard(m_lock);
    m_receipts = loaded;
}

void FileAssistantTools::record(const AssistantOperationReceipt& receipt)
{
    std::lock_guard guard(m_lock);
    m_receipts.append(receipt);
    while (m_receipts.size() > journalLimit)
        m_receipts.removeFirst();
    saveJournalLocked();
}

void FileAssistantTools::saveJournalLocked()
{
    QJsonArray array;
    for (const AssistantOperationReceipt& r : m_receipts)
        array.append(r.toJson());
    QSaveFile out(m_journalPath);
    if (!out.open(QIODevice::WriteOnly))
        return;
    Paths::restrictToOwner(out.handle());
    out.write(ActionJson::pretty(array));
    out.commit(); // a failed write leaves the previous journal in place
}

QList<AssistantOperationReceipt> FileAssistantTools::receipts() const
{
    std::lock_guard guard(m_lock);
    return m_receipts;
}

QList<AssistantOperationReceipt> FileAssistantTools::newestReceipts(int limit) const
{
    std::lock_guard guard(m_lock);
    QList<AssistantOperationReceipt> out;
    for (auto it = m_receipts.crbegin(); it != m_receipts.crend() && out.size() < limit; ++it)
        out << *it;
    return out;
}
