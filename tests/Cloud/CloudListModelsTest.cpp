// The Cloud Drives screen's lists as the cloud state's published values make
// them: a row per configured connection (its provider's name and symbol, or
// the raw backend type and the drive symbol for a backend the catalogue does
// not know; mounted and busy by exact name), the provider cards in catalogue
// order with their subtitles, and the open form's provider.
#include "Model/Cloud/CloudListModels.h"
#include "Model/Cloud/CloudState.h"
#include "Platform/Settings.h"
#include "tests/support/TempHome.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QVariant cell(const QAbstractListModel& model, int row, const QByteArray& role)
{
    return model.data(model.index(row), model.roleNames().key(role));
}

QStringList column(const QAbstractListModel& model, const QByteArray& role)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << cell(model, i, role).toString();
    return out;
}

} // namespace

class CloudListModelsTest : public ::testing::Test {
protected:
    CloudListModelsTest()
    {
        FeatureContext context;
        context.settings = &settings;
        state = std::make_unique<CloudState>(context, CloudState::Services{});
    }

    CloudRemoteRows& rows() { return *state->remoteRows(); }
    CloudProviderRows& providers() { return *state->providerRows(); }

    TempHome home;
    Settings settings;
    std::unique_ptr<CloudState> state;
};

TEST_F(CloudListModelsTest, RowsFollowTheConnectionsMountsAndBusyName)
{
    state->setCloudRemotes({{"work", "drive"}, {"photos", "s3"}, {"nas", "smb"}, {"Work", "dropbox"}});
    state->setCloudMounted({"photos"});
    state->setCloudBusy("work");

    struct Row {
        const char* name;
        const char* type;
        const char* providerName;
        const char* symbol;
        bool mounted;
        bool busy;
    };
    // rclone's order; an unknown backend shows its type and the drive
    // symbol; names compare exactly ("Work" is neither busy nor "work").
    const Row expected[] = {
        {"work", "drive", "Google Drive", "externaldrive.badge.icloud", false, true},
        {"photos", "s3", "Amazon S3", "externaldrive.connected.to.line.below", true, false},
        {"nas", "smb", "smb", "externaldrive.fill", false, false},
        {"Work", "dropbox", "Dropbox", "shippingbox.fill", false, false},
    };
    ASSERT_EQ(rows().rowCount(), 4);
    EXPECT_EQ(rows().count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(cell(rows(), i, "name").toString(), expected[i].name);
        EXPECT_EQ(cell(rows(), i, "type").toString(), expected[i].type);
        EXPECT_EQ(cell(rows(), i, "providerName").toString(), expected[i].providerName);
        EXPECT_EQ(cell(rows(), i, "symbol").toString(), expected[i].symbol);
        EXPECT_EQ(cell(rows(), i, "mounted").toBool(), expected[i].mounted);
        EXPECT_EQ(cell(rows(), i, "busy").toBool(), expected[i].busy);
    }
}

TEST_F(CloudListModelsTest, AStateChangeUpdatesRowsInPlaceAndANewListResetsThem)
{
    state->setCloudRemotes({{"a", "drive"}, {"b", "b2"}});
    QSignalSpy resets(&rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(&rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&rows(), &CloudRemoteRows::countChanged);

    // A mount finishing and the busy mark leaving change the rows where they are.
    state->setCloudBusy("b");
    state->setCloudMounted({"b"});
    state->setCloudBusy("");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(cell(rows(), 1, "mounted").toBool());
    EXPECT_FALSE(cell(rows(), 1, "busy").toBool());
    EXPECT_FALSE(cell(rows(), 0, "mounted").toBool());

    // Another list of connections is a new list; emptying it leaves no rows.
    state->setCloudRemotes({{"b", "b2"}});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(column(rows(), "name"), QStringList{"b"});
    state->setCloudRemotes({});
    EXPECT_EQ(rows().rowCount(), 0);
    EXPECT_EQ(counts.count(), 2);
    EXPECT_FALSE(rows().data(rows().index(0), CloudRemoteRows::NameRole).isValid());
}

TEST_F(CloudListModelsTest, ProviderCardsFollowTheCatalogueWithTheirSubtitles)
{
    EXPECT_EQ(column(providers(), "type"),
              (QStringList{"drive", "dropbox", "onedrive", "box", "pcloud", "mega", "s3", "b2", "swift", "webdav", "sftp"}));
    EXPECT_EQ(column(providers(), "name"),
              (QStringList{"Google Drive", "Dropbox", "OneDrive", "Box", "pCloud", "Mega", "Amazon S3", "Backblaze B2",
                           "OpenStack Swift", "WebDAV", "FTP & SFTP"}));
    const QStringList subtitles = column(providers(), "subtitle");
    for (int i = 0; i < providers().rowCount(); ++i) {
        SCOPED_TRACE(i);
        const bool oauth = cell(providers(), i, "oauth").toBool();
        // The first five sign in through the browser, the other six take credentials.
        EXPECT_EQ(oauth, i < 5);
        EXPECT_EQ(subtitles[i], oauth ? "Sign in via browser" : "Connect with credentials");
        EXPECT_EQ(cell(providers(), i, "symbol").toString(), CloudMount::providers()[i].symbol);
        // Browser sign-in has no fields; the others have some.
        EXPECT_EQ(CloudMount::providers()[i].fields.isEmpty(), oauth);
    }
}

TEST_F(CloudListModelsTest, TheCatalogueLooksUpByTypeAndGivesS3ItsFourFields)
{
    EXPECT_FALSE(CloudMount::provider("smb").has_value());
    EXPECT_FALSE(CloudMount::provider("").has_value());
    EXPECT_FALSE(CloudMount::provider("S3").has_value());
    ASSERT_TRUE(CloudMount::provider("sftp").has_value());
    EXPECT_EQ(CloudMount::provider("sftp")->name, "FTP & SFTP");

    const std::optional<CloudMount::Provider> s3 = CloudMount::provider("s3");
    ASSERT_TRUE(s3.has_value());
    const QList<CloudMount::Field> want{
        {"provider", "Provider", false, "AWS"},
        {"access_key_id", "Access Key ID", false, ""},
        {"secret_access_key", "Secret Access Key", true, ""},
        {"region", "Region", false, "us-east-1"},
    };
    EXPECT_EQ(s3->fields, want);

    // Every password-like field is masked.
    for (const CloudMount::Provider& p : CloudMount::providers())
        for (const CloudMount::Field& f : p.fields)
            EXPECT_EQ(f.secret, f.key == "pass" || f.key == "key" || f.key == "secret_access_key")
                << p.type.toStdString() << "/" << f.key.toStdString();
}

TEST_F(CloudListModelsTest, TheOpenFormGivesItsProviderAndFields)
{
    EXPECT_TRUE(state->cloudAddProvider().isEmpty());

    state->setCloudAddProviderType("dropbox");
    QVariantMap form = state->cloudAddProvider();
    EXPECT_EQ(form.value("name").toString(), "Dropbox");
    EXPECT_EQ(form.value("symbol").toString(), "shippingbox.fill");
    EXPECT_TRUE(form.value("oauth").toBool());
    EXPECT_TRUE(form.value("fields").toList().isEmpty());

    state->setCloudAddProviderType("s3");
    form = state->cloudAddProvider();
    EXPECT_FALSE(form.value("oauth").toBool());
    const QVariantList fields = form.value("fields").toList();
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[2].toMap().value("key").toString(), "secret_access_key");
    EXPECT_EQ(fields[2].toMap().value("label").toString(), "Secret Access Key");
    EXPECT_TRUE(fields[2].toMap().value("secret").toBool());
    EXPECT_EQ(fields[3].toMap().value("placeholder").toString(), "us-east-1");

    // A type the catalogue does not know opens nothing.
    state->setCloudAddProviderType("smb");
    EXPECT_TRUE(state->cloudAddProvider().isEmpty());
}
