// The user's settings: one typed JSON file, $XDG_CONFIG_HOME/Korvane/settings.json,
// in place of the other platform's user defaults. Values keep their JSON types
// (flags stay flags, numbers numbers, lists lists, dictionaries objects), keys
// keep their "korvane." names, and every change is written at once, atomically.
//
// Settings objects are cheap handles: every handle on the same file shares one
// in-memory copy, which is re-read when the file changes on disk (another
// Korvane process, a migration bundle import). Safe to use from any thread.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Settings {
public:
    // The user's settings file (Paths::configFolder() + "/settings.json"),
    // resolved when the handle is made.
    Settings();
    explicit Settings(const QString& filePath);

    QString filePath() const;

    // The stored value; an undefined value when the key is absent.
    QJsonValue object(const QString& key) const;
    bool contains(const QString& key) const;

    // Typed reads. Each gives its "nothing" when the key is absent or holds a
    // value of another JSON type; nothing is converted between types.
    std::optional<bool> flag(const QString& key) const;          // only a JSON bool
    bool boolValue(const QString& key, bool fallback = false) const;
    std::optional<double> number(const QString& key) const;      // only a JSON number
    double real(const QString& key) const;                       // number, else 0
    std::optional<QString> text(const QString& key) const;       // only a JSON string
    std::optional<QStringList> textList(const QString& key) const; // only an array of strings
    std::optional<QJsonObject> dictionary(const QString& key) const;

    // Writes. Each stores the value and rewrites the file atomically before it
    // returns; false (and a log line) when the file could not be written, in
    // which case the value still holds for this process.
    bool setValue(const QString& key, const QJsonValue& value);
    bool setBool(const QString& key, bool value) { return setValue(key, value); }
    bool setReal(const QString& key, double value) { return setValue(key, value); }
    bool setText(const QString& key, const QString& value) { return setValue(key, value); }
    bool setTextList(const QString& key, const QStringList& value);
    bool remove(const QString& key);

    // Every stored key and value.
    QJsonObject all() const;

    struct Shared; // one per settings file, shared by its handles

private:
    std::shared_ptr<Shared> m_shared;
};
