// Launch at login on this desktop: an XDG autostart entry,
// ~/.config/autostart/korvane.desktop, that starts this executable when the
// user logs in. Handed to AppState as its LoginItem.
#pragma once

#include "Model/LoginItem/LoginItem.h"

#include <QString>

class AutostartLoginItem : public LoginItem {
public:
    // `autostartFolder` defaults to $XDG_CONFIG_HOME/autostart, `executable`
    // to the running program.
    explicit AutostartLoginItem(QString autostartFolder = {}, QString executable = {});

    bool set(bool on) override;
    bool isEnabled() const override;

    QString entryPath() const;

    // The entry's Exec value for a program path: as it is when it needs no
    // quoting, otherwise quoted as desktop entries require, so a path with
    // spaces or quotes starts the right program.
    static QString execLine(const QString& program);

private:
    QString m_folder;
    QString m_executable;
};
