// Opening a file from a row: documents open in their default application;
// installed applications start; whatever would run or install something when
// opened (a file with an execute permission, ELF or "#!" content, launchers
// such as desktop entries and .jnlp files, installers and packages such as
// .msi, .rpm, .snap, .flatpakref and AppImages) found in the index (on a
// source folder or drive) is never run from here but shown in the file
// manager, so a click cannot execute something a drive brought in.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace FileOpener {

enum class Action { open, launchApplication, reveal };

// `ext` "app" marks an installed application (a desktop entry); it starts
// only when its entry lives in one of the desktop's application folders.
Action decide(const QString& path, const QString& ext, bool isPackage);

// Carries out `decide`. An item that is no longer there (moved or deleted
// since the index saw it) opens nothing, and the failure reporter says so
// (`goneText`). A document goes to the desktop's opener (xdg-open); when no
// program opens it, the failure reporter says so too (`noProgramText`).
void open(const QString& path, const QString& ext, bool isPackage);
QString goneText(const QString& path);
QString noProgramText(const QString& path);

// Shows the item selected in the file manager (FileManager1 over D-Bus),
// else opens the folder that holds it with the desktop's opener (xdg-open).
// When neither can show it, the failure reporter says so.
void reveal(const QString& path);
// Several items at once (the copies of one file in different folders); the
// fallback opens the folder of the first.
void reveal(const QStringList& paths);

// Opens the folder itself (not the one that holds it) with the desktop's
// opener (xdg-open). When no program takes it, the failure reporter says
// where the folder is.
void showFolder(const QString& folder);

// Where a failure to show something is told to the user (the application's
// toast); without one, failures go unreported. Called on the main thread.
void setFailureReporter(std::function<void(const QString& message)> report);

// The text of that report for an item at `path`, and for several (the
// copies of one file: how many, and the folders they are in).
QString noFileManagerText(const QString& path);
QString noFileManagerText(const QStringList& paths);

// How long the desktop's opener is watched for its answer (10 s). It fails
// within moments; one still running after this shows what it opened, or
// waits on the program that does, and is let go to stay open.
void setOpenerWatchMs(int ms);

// For tests that catch opened files with QDesktopServices' URL handler of the
// file scheme: while on, `open` hands documents to QDesktopServices::openUrl
// (which gives them to that handler) instead of to the desktop's opener.
void setOpenThroughUrlHandler(bool on);

} // namespace FileOpener
