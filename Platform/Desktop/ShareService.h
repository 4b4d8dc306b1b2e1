// Handing a file on to another program of the desktop. For now one way: a new
// mail message with the file attached, through xdg-email (which opens the
// user's mail program). The tool is looked for only in fixed system folders,
// never along PATH, and runs as its own process with the file as one argument.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

struct ShareService {
    // Why a mail message that was asked for did not come up.
    enum class MailFailure {
        // The tool found no mail program to hand the message to.
        noMailProgram,
        // The tool, or the mail program it started, failed.
        didNotStart,
    };
    using MailFailed = std::function<void(MailFailure)>;
    // What went wrong, for the end of a message: "no mail program is set up".
    static QString reason(MailFailure failure);

    // Where the mail tool is looked for; tests point it at their own.
    QStringList folders{QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/local/bin")};
    QString mailTool = QStringLiteral("xdg-email");
    // How long the tool is watched. It fails within moments; one still
    // running after this has become (or waits on) the mail program, which is
    // let go to stay open on its own, also after Korvane quits.
    int watchMs = 10'000;

    // The mail tool's path, empty when none is installed.
    QString mailProgram() const;
    // Starts a new mail message with `path` attached; false when the tool is
    // missing or could not start. When the tool then ends in failure,
    // `failed` runs later on this thread, unless `context` is gone by then.
    bool sendByMail(const QString& path, QObject* context, MailFailed failed) const;
    // The same with every file of `paths` attached to one message; false
    // also when any of them is missing.
    bool sendByMail(const QStringList& paths, QObject* context, MailFailed failed) const;
};
