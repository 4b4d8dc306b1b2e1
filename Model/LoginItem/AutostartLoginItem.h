// Launch at login on this desktop: an XDG autostart entry,
// ~/.config/autostart/korvane.desktop, that starts this executable when the
// user logs in. Handed to AppState as its LoginItem.
//
// The entry is Korvane's when its Exec line starts a program of the running
// one's file name (any copy of Korvane), or when it has no Exec line at all
// (a bare "Hidden=true" that hides a system-wide entry of that name). An
// entry that starts anything else was made by the user or another program
// and is never changed or removed.
#pragma once

#include "Model/LoginItem/LoginItem.h"
#include "Platform/AtomicFile.h"

#include <QString>

class AutostartLoginItem : public LoginItem {
public:
    // `autostartFolder` defaults to $XDG_CONFIG_HOME/autostart, `executable`
    // to the running program; `writes` passes on to every write of the
    // entry (tests stand in a failure there).
    explicit AutostartLoginItem(QString autostartFolder = {}, QString executable = {}, AtomicFile::Options writes = {});

    bool set(bool on) override;
    bool isEnabled() const override;
    bool renew() override;
    QString lastFailure() const override { return m_failure; }

    QString entryPath() const;

    // The entry's Exec value for a program path: as it is when it needs no
    // quoting, otherwise quoted as desktop entries require, so a path with
    // spaces or quotes starts the right program.
    static QString execLine(const QString& program);

    // The program an Exec value starts (its first argument, unquoted and
    // unescaped), and where in the value its arguments begin.
    struct ExecProgram {
        QString program;
        qsizetype end = 0;
    };
    static ExecProgram programOf(const QString& execValue);

private:
    struct Entry;
    Entry read() const;
    bool startsThisProgram(const QString& program) const;
    bool writeFresh();
    bool write(const QByteArray& bytes, const QString& what);
    // Says `why` on the log and keeps it for lastFailure; false.
    bool failed(const QString& why);

    QString m_folder;
    QString m_executable;
    AtomicFile::Options m_writes;
    QString m_failure;
};
