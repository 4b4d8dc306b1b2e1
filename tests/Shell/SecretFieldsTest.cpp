// The window's masked fields as a screen reader hears them: each is called
// by its name and what it holds, never by a row of bullets or by nothing,
// also when the screen reader starts after the field is shown (Qt then takes
// a password field's name away and makes its placeholder the description).
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Cloud/CloudState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/FileActions/FileActions.h"
#include "Model/Vault/VaultState.h"

#include <functional>

#include <QThreadPool>

namespace {

class SecretFieldsTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        QAccessible::setActive(false);
        ShellWindowTest::TearDown();
    }

    // What a listener hears each shown password field of `w` called: its
    // name, else (a masked field's case) its description.
    static QStringList heardFields(QQuickWindow* w)
    {
        QStringList out;
        forEachShownAccessible(QAccessible::queryAccessibleInterface(w), [&](QAccessibleInterface* iface) {
            if (iface->role() != QAccessible::EditableText || !iface->state().passwordEdit)
                return;
            const QString name = iface->text(QAccessible::Name);
            out << (name.isEmpty() ? iface->text(QAccessible::Description) : name);
        });
        return out;
    }
};

} // namespace

TEST_F(SecretFieldsTest, EachMaskedFieldIsHeardByItsNameAndWhatItHolds)
{
    struct Case {
        const char* what;
        const char* screen;
        std::function<void(AppState&)> show;
        QString heard;
    };
    const Case cases[] = {
        {"the prompt's password", "home",
         [](AppState& st) {
             st.prompts()->ask(Prompt::secretText(QString::fromUtf8("Password for “Trip.zip”"),
                                                  "Enter the password to open this archive.", "Open"),
                               [](const PromptAnswer&) {});
         },
         QString::fromUtf8("Password for “Trip.zip” — Enter the password to open this archive.")},
        {"the zip package's password", "home", [](AppState& st) { st.fileActions()->setPackagePromptOpen(true); },
         QString::fromUtf8("Password — Optional, at least 4 characters")},
        {"a vault's second password", "encrypt", [](AppState&) {},
         QString::fromUtf8("Password 2 — one of three, all required in order")},
        {"a quick lock's password", "encrypt", [](AppState& st) { st.vault()->setEncTab("quick"); },
         "Password for this item"},
        {"a remote's secret", "cloud",
         [](AppState& st) {
             st.cloud()->setRcloneReady(true);
             st.cloud()->setCloudAddName("AmazonS3");
             st.cloud()->setCloudAddFields({});
             st.cloud()->setCloudAddProviderType("s3");
         },
         "Secret Access Key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAccessible::setActive(false);
        QQuickWindow* w = openOnScreen(c.screen, "light");
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        QThreadPool::globalInstance()->waitForDone(20000);
        settle(200);
        c.show(*state);
        settle(300);
        // The screen reader starts once the field is up.
        QAccessible::setActive(true);
        settle(100);
        const QStringList heard = heardFields(w);
        EXPECT_TRUE(heard.contains(c.heard)) << heard.join(" | ").toStdString();
        for (const QString& h : heard) {
            EXPECT_FALSE(h.trimmed().isEmpty()) << heard.join(" | ").toStdString();
            EXPECT_FALSE(h.contains(QChar(0x2022))) << h.toStdString();
        }
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}
