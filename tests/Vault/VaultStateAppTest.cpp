// The vault state as the application holds it: opening a damaged vault asks
// for its passwords, and dismissing the sheet forgets what was typed.
#include "tests/AppState/AppStateFixture.h"

TEST_F(AppStateTest, UnlockSheetFlagFollowsTheVaultAndDismissForgetsPasswords)
{
    AppState& app = start();
    ASSERT_NE(app.vault(), nullptr);
    const QString vault = Paths::dataFolder() + "/Vaults/old.korvanevault";
    ASSERT_TRUE(writeFile(vault, "damaged"));

    app.vault()->openVault(vault);
    EXPECT_EQ(app.vault()->unlockVaultPath(), vault);
    app.vault()->setUnlockPasswords({"one", "two", ""});

    app.vault()->dismissUnlock();
    EXPECT_TRUE(app.vault()->unlockVaultPath().isEmpty());
    EXPECT_EQ(app.vault()->unlockPasswords(), (QStringList{"", "", ""}));

    // The vault's own toasts are the application's.
    app.vault()->openVault(vault);
    app.vault()->confirmUnlock();
    EXPECT_EQ(app.shell()->toastMsg(), std::optional<QString>("Enter all three passwords."));
}
