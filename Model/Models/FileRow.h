// One file or folder as the views hand it to the file actions (`fileRow` in
// QML): the whole index row, so an action reads the same fields whichever
// list the file came from. QML gets one from a list model (the `fileRow` role,
// or the `row` field of a row object) or from FileActions.rowFor, and passes
// it back unchanged; it cannot be built from a JavaScript object.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class FileRow {
    Q_GADGET
    QML_VALUE_TYPE(fileRow)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString ext READ ext CONSTANT)
    Q_PROPERTY(bool isDir READ isDir CONSTANT)
    Q_PROPERTY(bool isPackage READ isPackage CONSTANT)

public:
    FileRow() = default;
    // Any index row is a file row: C++ callers pass their ScannedFile as is.
    FileRow(const ScannedFile& file) : m_file(file) {}

    // An item known only by its place (a folder of a tree, a vault's file):
    // its name is the last part of `path`; nothing else is known of it.
    static FileRow at(const QString& path, bool isDir);

    const ScannedFile& file() const { return m_file; }
    qint64 id() const { return m_file.id; }
    QString name() const { return m_file.name; }
    QString path() const { return m_file.path; }
    QString ext() const { return m_file.ext; }
    bool isDir() const { return m_file.isDir; }
    bool isPackage() const { return m_file.isPackage; }

    bool operator==(const FileRow&) const = default;

private:
    ScannedFile m_file;
};

Q_DECLARE_METATYPE(FileRow)
