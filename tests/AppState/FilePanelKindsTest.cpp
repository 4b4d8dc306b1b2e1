// The file questions the app asks through its prompt host, each with the
// kinds of file its panel lists: those it can use (first all of them
// together where there are several), "All files" where any file is tried,
// and no filter at all where the question is not about a kind of file.
#include "AppStateFixture.h"
#include "Model/Bundles/BundlesState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Studio/StudioState.h"
#include "Model/Studio/StudioWebView.h"
#include "Model/Vault/VaultState.h"

TEST_F(AppStateTest, EachFileQuestionListsTheKindsOfFileItIsFor)
{
    AppState& st = start();
    st.studio()->pushVersion("<!doctype html><html><body><h1>Harbour</h1></body></html>", "Built.");
    StudioWebView web;
    web.setStudio(st.studio());
    struct Case {
        const char* what;
        std::function<void()> ask;
        QString kind;  // the panel's: "open" or "save"
        QString title; // the question's
        QStringList nameFilters;
    };
    const std::vector<Case> cases{
        {"the studio's PDF", [&] { st.studio()->exportPDF(); }, "save", "Export PDF", {"PDF documents (*.pdf)"}},
        {"the studio's HTML", [&] { st.studio()->exportHTML(); }, "save", "Export HTML",
         {"HTML documents (*.html *.htm)"}},
        {"a style guide", [&] { st.studio()->importBrandKit(); }, "open", "Import a style guide",
         {"Style guides (*.zip *.html *.htm *.css)", "Zip archives (*.zip)", "HTML documents (*.html *.htm)",
          "CSS style sheets (*.css)"}},
        {"the picture put in place of one", [&] { web.replaceImage("ctx1"); }, "open", "Replace image",
         {"Images (*.png *.jpg *.jpeg *.gif *.webp *.svg *.heic *.tif *.tiff)"}},
        {"a transfer bundle", [&] { st.bundles()->pickAndImportBundle(); }, "open", "Import",
         {"Korvane bundles (*.korvane)", "Zip archives (*.zip)", "All files (*)"}},
        // Not about a kind of file: every file is listed.
        {"a folder of sources", [&] { st.studio()->addFolder(); }, "open", "Add a folder of source files", {}},
        {"what a package holds", [&] { st.bundles()->addPackageFilesPanel(); }, "open", "Add to package", {}},
        {"what a vault holds", [&] { st.vault()->addEncFilesPanel(); }, "open", "Add to vault", {}},
    };
    PromptHost& host = *st.prompts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.ask();
        ASSERT_TRUE(host.pending()) << "nothing was asked";
        EXPECT_EQ(host.kind(), c.kind);
        EXPECT_EQ(host.title(), c.title);
        EXPECT_EQ(host.nameFilters(), c.nameFilters);
        host.dismiss();
        ASSERT_FALSE(host.pending());
    }
}
