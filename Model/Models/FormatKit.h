// The formatting functions of Format.h for QML: the singleton `Format` of
// Korvane.Shell (ShellSingletons.h). Every screen writes counts, sizes and
// paths through it, so a figure reads the same in a view as in a message.
#pragma once

#include <QObject>
#include <QString>

class FormatKit : public QObject {
    Q_OBJECT

public:
    // The one instance the views share; it lives as long as the process.
    static FormatKit* instance();

    // `n` with the current locale's digit grouping.
    Q_INVOKABLE QString groupedText(qint64 n) const;
    // "1 file", "2,048 files": the count grouped, then the word for one or many.
    Q_INVOKABLE QString countText(qint64 n, const QString& one, const QString& many) const;
    // A size as the file manager writes it (decimal units); 0 or less is "—".
    Q_INVOKABLE QString byteText(qint64 bytes) const;
    // A path with the home folder as "~".
    Q_INVOKABLE QString abbreviated(const QString& path) const;
    // The parent folder of a row, the home folder as "~".
    Q_INVOKABLE QString folderLine(const QString& path) const;

private:
    explicit FormatKit(QObject* parent = nullptr);
};
