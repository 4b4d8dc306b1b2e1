// Handing a file on to another program of the desktop. For now one way: a new
// mail message with the file attached, through xdg-email (which opens the
// user's mail program). The tool is looked for only in fixed system folders,
// never along PATH, and runs as its own process with the file as one argument.
#pragma once

#include <QString>
#include <QStringList>

struct ShareService {
    // Where the mail tool is looked for; tests point it at their own.
    QStringList folders{QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/local/bin")};
    QString mailTool = QStringLiteral("xdg-email");

    // The mail tool's path, empty when none is installed.
    QString mailProgram() const;
    // Starts a new mail message with `path` attached; false when the tool is
    // missing or could not start.
    bool sendByMail(const QString& path) const;
    // The same with every file of `paths` attached to one message; false
    // also when any of them is missing.
    bool sendByMail(const QStringList& paths) const;
};
