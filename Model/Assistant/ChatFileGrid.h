// The files shown under one chat message, as cards or list rows: the first
// page of them as rows of the shared file-row model (each marked picked when
// the working set picks it, and whether it belongs to the working set), and
// how the message pages them. A message that holds a file of the current
// working set is "live": it pages by the set's page size and the toolbar
// stands under it; any other shows one page of 120. The message list's
// delegate makes one per message with files; it follows the message and the
// working set by itself.
#pragma once

#include "Model/Assistant/AssistantState.h"
#include "Model/Models/FileRowModel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The rows of a chat message's files: the shared file rows with what the
// chat shows beside them.
class ChatFileRowModel : public FileRowModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A chat message's files belong to its grid")

public:
    enum ChatRole {
        InWorkingSetRole = FileRowModel::FileRole + 1, // the file is one of the working set's
        SizeTextRole,                                  // the size as the file manager writes it
        CardHelpRole,                                  // a card's tooltip
        IsPictureRole,                                 // a photo or picture, not a document
    };
    Q_ENUM(ChatRole)

    explicit ChatFileRowModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Marks the rows of the working set's files (only changed rows are reported).
    void setWorkingSetIds(const QSet<qint64>& ids);
    // Whether `file` is a picture (TypeGroups::isPicture).
    static bool isPicture(const ScannedFile& file);

private:
    QSet<qint64> m_inSet;
};

class ChatFileGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AssistantState* assistant READ assistant WRITE setAssistant NOTIFY sourceChanged)
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY sourceChanged)
    Q_PROPERTY(ChatFileRowModel* files READ files CONSTANT)
    // The message holds one of the working set's files.
    Q_PROPERTY(bool live READ live NOTIFY pageChanged)
    // The message's files, and how many of them show.
    Q_PROPERTY(int count READ count NOTIFY pageChanged)
    Q_PROPERTY(int limit READ limit NOTIFY pageChanged)
    // "+N more · Load next 120", or empty when every file shows.
    Q_PROPERTY(QString pagingText READ pagingText NOTIFY pageChanged)
    // The working set's toolbar stands under these files.
    Q_PROPERTY(bool showsToolbar READ showsToolbar NOTIFY pageChanged)

public:
    static constexpr int pageSize = AssistantResultSet::pageSize;

    explicit ChatFileGrid(QObject* parent = nullptr);

    AssistantState* assistant() const { return m_assistant; }
    void setAssistant(AssistantState* assistant);
    QString messageId() const { return m_messageId; }
    void setMessageId(const QString& id);
    ChatFileRowModel* files() const { return m_rows; }
    bool live() const { return m_live; }
    int count() const { return int(m_all.size()); }
    int limit() const { return m_limit; }
    QString pagingText() const;
    bool showsToolbar() const { return m_live; }

    // The paging button: one more page of this message's files.
    Q_INVOKABLE void loadMore();

Q_SIGNALS:
    void sourceChanged();
    void pageChanged();

private:
    // Reads the message's files again, then the working set.
    void reload();
    // Shows the page and the marks the working set gives the files.
    void follow();

    QPointer<AssistantState> m_assistant;
    QString m_messageId;
    QList<ScannedFile> m_all;
    ChatFileRowModel* m_rows;
    bool m_live = false;
    int m_limit = pageSize;
    int m_shownCount = 0; // count() when pageChanged was last due
    QList<QMetaObject::Connection> m_connections;
};
