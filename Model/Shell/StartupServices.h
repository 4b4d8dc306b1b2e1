// The shell's start-up helpers: the one-time copy of settings from the former
// product's settings file and the check, at start, of the resources features
// need (the symbol icons, the fonts, the video thumbnailer), so a missing one
// is reported up front and the feature falls back instead of failing
// mid-operation.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class Settings;

namespace LegacyDefaults {

inline constexpr char markerKey[] = "korvane.migratedLegacyDefaults.v1";

// The former product's settings file, which plays the part of the former
// preferences domain "com.dravenholt.korvane": read, never written.
QString formerSettingsFile();

// Copies every "korvane." key of the former settings (except the marker) into
// `settings` once; true only when a non-empty former file was found and copied.
bool migrateIfNeeded(Settings& settings, const QString& formerFile = formerSettingsFile());

} // namespace LegacyDefaults

namespace ResourceCheck {

struct Problem {
    QString feature; // what does without it
    QString message; // a plain sentence for the user
};

// Looks for what the shell's features need; logs one line per problem.
std::vector<Problem> run();

} // namespace ResourceCheck

namespace StartMode {

// True when the process was started for the scheduled Slack run: one argument
// equal to "--scheduled-slack-sync" (exact, anywhere in the list).
bool isScheduledSlackLaunch(const QStringList& arguments);

// Installed on the application in a headless run: notes any window that gets
// a surface (a headless run must never need a display), so the run can say so
// and end with a failure.
class WindowWatch : public QObject {
public:
    using QObject::QObject;
    bool windowCreated() const { return m_created; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_created = false;
};

} // namespace StartMode
