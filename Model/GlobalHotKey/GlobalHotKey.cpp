/*
 * Keeps at most one system-wide shortcut registered and runs an action when it is pressed. A
 * factory builds the grabber on first need; by default it wraps an X11 key grab, which is inactive
 * in a Wayland session. The choice is saved as a raw string and read back with a default. A
 * separate query asks GNOME's settings whether Super+Space is already taken and treats an unclear
 * answer as taken.
 */
#include "Model/GlobalHotKey/GlobalHotKey.h"

#include "Model/Models/RawValues.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Desktop/X11GlobalShortcut.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// These strings are what save() writes. savedChoice() compares against its own literals, so a
// renamed value has to change in both places.
constexpr RawValues<GlobalHotKey::Choice, 3> kChoices{{{
    {GlobalHotKey::Choice::off, "off"},
    {GlobalHotKey::Choice::optionSpace, "optionSpace"},
    {GlobalHotKey::Choice::commandSpace, "commandSpace"},
}}};

// The key grab on the X server of $DISPLAY; none in a Wayland session.
class X11Grabber : public GlobalHotKey::Grabber {
public:
    explicit X11Grabber(std::function<void()> pressed)
    {
        // Leaves the shortcut null, and the three overrides below then report failure or do
        // nothing.
        if (GlobalHotKey::waylandSession())
            return;
        m_shortcut = std::make_unique<X11GlobalShortcut>();
        QObject::connect(m_shortcut.get(), &X11GlobalShortcut::activated, std::move(pressed));
    }
    bool grab(GlobalHotKey::Choice choice) override
    {
        if (!m_shortcut)
            return false;
        // Anything but commandSpace maps to Ctrl+Alt+Space; registerChoice returns before grabbing
        // for off, so that value does not arrive from there.
        const auto key = choice == GlobalHotKey::Choice::commandSpace ? X11GlobalShortcut::Key::superSpace
                                                                      : X11GlobalShortcut::Key::ctrlAltSpace;
        return m_shortcut->grab(key) == X11GlobalShortcut::Result::grabbed;
    }
    void release() override
    {
        if (m_shortcut)
            m_shortcut->release();
    }
    bool available() const override { return m_shortcut && m_shortcut->available(); }

private:
    std::unique_ptr<X11GlobalShortcut> m_shortcut;
};

// GNOME's binding of the input-source switch, which holds Super+Space by
// default. No gsettings at all means no desktop settings that could bind it.
std::optional<QString> readGnomeBinding()
{
    const QString gsettings =
        QStandardPaths::findExecutable(QStringLiteral("gsettings"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
    // An empty list in the same notation gsettings prints, which superSpaceBound reads as not
    // bound.
    if (gsettings.isEmpty())
        return QStringLiteral("@as []");
    QProcess p;
    p.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.wm.keybindings"),
                        QStringLiteral("switch-input-source")});
    // Bounds the wait on the calling thread to about a second, plus half a second for the killed
    // process. It also fails when the program could not be started.
    if (!p.waitForFinished(1000)) {
        p.kill();
        p.waitForFinished(500);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

GlobalHotKey::GlobalHotKey() : m_factory(x11Grabbers()) {}

GlobalHotKey::GrabberFactory GlobalHotKey::x11Grabbers()
{
    return [](std::function<void()> pressed) { return std::make_unique<X11Grabber>(std::move(pressed)); };
}

GlobalHotKey& GlobalHotKey::shared()
{
    // Lives for the whole process, like the key grab it owns.
    static GlobalHotKey* instance = new GlobalHotKey;
    return *instance;
}

// Gives up the current grab before trying the new one. If the new grab fails, the state stays off
// and the former shortcut is not restored, so a caller who wants it back must register it again.
bool GlobalHotKey::registerChoice(Choice choice)
{
    if (m_grabber && m_registered != Choice::off)
        m_grabber->release();
    m_registered = Choice::off;
    if (choice == Choice::off)
        return true;
    // Built once and reused for later choices, until reset() discards it.
    if (!m_grabber)
        m_grabber = m_factory([this] { pressed(); });
    if (!m_grabber || !m_grabber->grab(choice))
        return false;
    m_registered = choice;
    return true;
}

void GlobalHotKey::pressed()
{
    // The action present at the press runs after the event has been handled.
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    // The action is copied at the press, so replacing onPress before the queued call runs does not
    // affect this press.
    QMetaObject::invokeMethod(
        app,
        [action = onPress] {
            if (action)
                action();
        },
        Qt::QueuedConnection);
}

void GlobalHotKey::setGrabberFactory(GrabberFactory factory)
{
    // Drops the grabber of the old factory, so the next use builds one with the new factory. The
    // shortcut is off until a choice is registered again.
    reset();
    m_factory = std::move(factory);
}

void GlobalHotKey::reset()
{
    if (m_grabber && m_registered != Choice::off)
        m_grabber->release();
    m_grabber.reset();
    m_registered = Choice::off;
}

QString GlobalHotKey::rawValue(Choice c) { return kChoices.raw(c); }

QString GlobalHotKey::label(Choice c)
{
    switch (c) {
    case Choice::off:
        return QStringLiteral("Off");
    case Choice::optionSpace:
        return QStringLiteral("Ctrl+Alt+Space");
    case Choice::commandSpace:
        return QStringLiteral("Super+Space");
    }
    return {};
}

bool GlobalHotKey::waylandSession()
{
    // Either sign is enough, so a Wayland session that also offers an X display still counts as
    // Wayland.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

bool GlobalHotKey::available()
{
    // May build the grabber but grabs no key, so asking does not change the registered choice.
    if (!m_grabber)
        m_grabber = m_factory([this] { pressed(); });
    return m_grabber && m_grabber->available();
}

std::optional<GlobalHotKey::Choice> GlobalHotKey::choiceFromRaw(const QString& raw) { return kChoices.from(raw); }

GlobalHotKey::Choice GlobalHotKey::savedChoice(const Settings& settings)
{
    const auto raw = settings.text(SettingsKeys::globalHotkey);
    if (raw == QLatin1String("off"))
        return Choice::off;
    if (raw == QLatin1String("commandSpace"))
        return Choice::commandSpace;
    // The default for a missing or unknown value, which is why "optionSpace" needs no test of its
    // own.
    return Choice::optionSpace;
}

GlobalHotKey::Choice GlobalHotKey::savedChoice() { return savedChoice(Settings()); }

void GlobalHotKey::save(Choice choice, Settings& settings)
{
    settings.setText(SettingsKeys::globalHotkey, rawValue(choice));
}

// Returns a reference, so the reader can be replaced for the whole process. An empty one makes
// spotlightOwnsCommandSpace() answer true.
std::function<std::optional<QString>()>& GlobalHotKey::desktopBindingReader()
{
    static std::function<std::optional<QString>()> reader = readGnomeBinding;
    return reader;
}

bool GlobalHotKey::spotlightOwnsCommandSpace()
{
    const auto& reader = desktopBindingReader();
    return superSpaceBound(reader ? reader() : std::nullopt);
}

// Errs towards true: an unreadable value or one that is not a list counts as bound. For
// ['<Super>space', 'XF86Keyboard'] the first entry yields super with "space" left over, so the
// answer is true. '<Super><Alt>space' does not count, because Alt makes it another combination.
bool GlobalHotKey::superSpaceBound(const std::optional<QString>& gsettingsValue)
{
    if (!gsettingsValue)
        return true;
    // A GVariant string list: ['<Super>space', 'XF86Keyboard'], or "@as []"
    // when the switch has no shortcut.
    QString list = gsettingsValue->trimmed();
    if (list.startsWith(QLatin1String("@as")))
        list = list.mid(3).trimmed();
    if (!list.startsWith(QLatin1Char('[')) || !list.endsWith(QLatin1Char(']')))
        return true;
    static const QRegularExpression item(QStringLiteral(R"re('([^']*)'|"([^"]*)")re"));
    static const QRegularExpression modifier(QStringLiteral("<([^>]*)>"));
    for (auto it = item.globalMatch(list); it.hasNext();) {
        const auto m = it.next();
        // A null first group means the entry was in double quotes and its text is in the second.
        const QString accel = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        bool super = false, alt = false;
        qsizetype keyStart = 0;
        for (auto mods = modifier.globalMatch(accel); mods.hasNext();) {
            const auto mm = mods.next();
            // Modifiers count only as an unbroken run from the start; in "<Super>space" the run
            // ends at 7, where the key name begins.
            if (mm.capturedStart() != keyStart)
                break;
            keyStart = mm.capturedEnd();
            const QString name = mm.captured(1).toLower();
            if (name == QLatin1String("super") || name == QLatin1String("mod4"))
                super = true;
            else if (name == QLatin1String("alt") || name == QLatin1String("mod1"))
                alt = true;
        }
        // Shift and Control beside Super do not free the plain combination.
        if (accel.mid(keyStart).compare(QLatin1String("space"), Qt::CaseInsensitive) == 0 && super && !alt)
            return true;
    }
    return false;
}
