// The live page as a stop of the studio's Tab order, as a keyboard user and a
// screen reader meet it (QML type `StudioPageStop`). The web view hands the
// keys to an input item of the engine's own inside it, which tells a screen
// reader nothing of itself: no name, the role of a bare client area, and the
// page's own tree stays empty while the engine's accessibility is off (as it
// is on Linux unless asked for), so Tab landed on something silent. This
// names each input item the view makes (`name`, `description`, read as a
// document) and puts it in the window's tree where the view is (the QML
// takes the view out of it: its empty document says it has the focus
// wherever the focus is), and says whether the keyboard brought the keys to
// it (`byKeys`), so that the page's ring shows for Tab and Shift+Tab and not
// for a click.
//     StudioPageStop { id: stop; view: webView; name: "Preview of " + title }
// Main thread only.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class StudioPageStop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The web view (a WebEngineView) whose input items are named; its QML
    // takes it out of the tree with `Accessible.ignored: true`.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // The item that takes the keys for the page (null until the view has made one).
    Q_PROPERTY(QQuickItem* input READ input NOTIFY inputChanged)
    // The input has the keys, and Tab or Shift+Tab brought them there (a
    // popup handing them back, or the window coming back, keeps that).
    Q_PROPERTY(bool byKeys READ byKeys NOTIFY byKeysChanged)

public:
    explicit StudioPageStop(QObject* parent = nullptr);

    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* view);
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString description() const { return m_description; }
    void setDescription(const QString& description);
    QQuickItem* input() const { return m_input; }
    bool byKeys() const { return m_byKeys; }

    // Whether `item` is an input item of a web view (the engine's own type).
    static bool isInput(const QQuickItem* item);

Q_SIGNALS:
    void viewChanged();
    void nameChanged();
    void descriptionChanged();
    void inputChanged();
    void byKeysChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Finds the view's input item (a new one after the engine replaced it)
    // and names it.
    void follow();
    void setByKeys(bool on);
    // Tells a screen reader that the input's name or description changed.
    void announce(QAccessible::Event change);

    QPointer<QQuickItem> m_view;
    QPointer<QQuickItem> m_input;
    QMetaObject::Connection m_children;
    QString m_name;
    QString m_description;
    // How the keys last came to the input: by Tab or Shift+Tab.
    bool m_broughtByKeys = false;
    bool m_byKeys = false;
};
