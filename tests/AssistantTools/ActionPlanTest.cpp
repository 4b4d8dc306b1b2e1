// Plan making: final paths, type folders, the checks every plan passes and
// the plan's JSON form.
#include "tests/AssistantTools/ToolsFixture.h"

#include "Model/AssistantTools/ActionJson.h"

using ActionPlanTest = ToolsFixture;

TEST_F(ActionPlanTest, CopiesOfTheSameNameGetNumberedPathsPastWhatIsTaken)
{
    const ScannedFile a1 = file("one/a.txt", "first");
    const ScannedFile a2 = file("two/a.txt", "second!");
    ASSERT_TRUE(writeFile(at("dest/a.txt"), "already here"));

    const auto plan = tools->makePlan(AssistantActionKind::copy, {a1, a2}, at("dest"));
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->sources, (QStringList{a1.path, a2.path}));
    EXPECT_EQ(plan->destination, at("dest"));
    EXPECT_EQ(plan->moves, (QList<AssistantPlannedMove>{{a1.path, at("dest/a 2.txt")}, {a2.path, at("dest/a 3.txt")}}));
    EXPECT_EQ(plan->moves[0].id(), a1.path + QStringLiteral("→") + at("dest/a 2.txt"));
    EXPECT_EQ(plan->totalBytes, 12);
    EXPECT_EQ(plan->warning, QStringLiteral("Original files stay in place. Name collisions receive a numbered suffix."));
    EXPECT_FALSE(plan->requiresPassword);
    EXPECT_EQ(tools->storedPlan(plan->id), plan.value());
}

TEST_F(ActionPlanTest, ReorganizeSortsIntoTypeGroupElseExtensionElseOther)
{
    const ScannedFile pdf = file("in/report.pdf", "x", QStringLiteral("PDF"));
    const ScannedFile heic = file("in/photo.heic");
    const ScannedFile bare = file("in/README");
    const auto plan = tools->makePlan(AssistantActionKind::reorganize, {pdf, heic, bare}, at("sorted"));
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->moves, (QList<AssistantPlannedMove>{{pdf.path, at("sorted/PDF/report.pdf")},
                                                         {heic.path, at("sorted/HEIC/photo.heic")},
                                                         {bare.path, at("sorted/Other/README")}}));
    EXPECT_TRUE(isDestructive(plan->kind));
}

TEST_F(ActionPlanTest, TrashAndShareHaveNoDestinationAndNoMoves)
{
    const ScannedFile a = file("a.txt");
    const ScannedFile b = file("b.txt");
    for (AssistantActionKind kind : {AssistantActionKind::trash, AssistantActionKind::shareAI}) {
        const auto plan = tools->makePlan(kind, {a, b}, std::nullopt);
        ASSERT_TRUE(plan.ok()) << rawValue(kind).toStdString();
        EXPECT_EQ(plan->sources, (QStringList{a.path, b.path}));
        EXPECT_FALSE(plan->destination.has_value());
        EXPECT_TRUE(plan->moves.isEmpty());
    }
    const auto zip = tools->makePlan(AssistantActionKind::passwordZip, {a}, at("out.zip"));
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(zip->requiresPassword);
    EXPECT_TRUE(zip->moves.isEmpty());
}

TEST_F(ActionPlanTest, RefusalsStoreNoPlan)
{
    const ScannedFile good = file("good.txt");
    const ScannedFile keys = file("Sub/.SSH/id_rsa");
    ScannedFile unindexed;
    unindexed.path = at("loose.txt");
    ASSERT_TRUE(writeFile(unindexed.path, "x"));
    const ScannedFile gone = file("gone.txt");
    QFile::remove(gone.path);
    // A link into the key folder is the key folder.
    ASSERT_TRUE(QDir().mkpath(home.home() + QStringLiteral("/.ssh")));
    ASSERT_TRUE(writeFile(home.home() + QStringLiteral("/.ssh/config"), "Host x"));
    ASSERT_TRUE(QFile::link(home.home() + QStringLiteral("/.ssh/config"), at("innocent.txt")));
    const ScannedFile linked = indexed(at("innocent.txt"));
    // Korvane's own data.
    ASSERT_TRUE(writeFile(home.korvaneData() + QStringLiteral("/note.txt"), "x"));
    const ScannedFile own = indexed(home.korvaneData() + QStringLiteral("/note.txt"));

    struct Case {
        const char* name;
        AssistantActionKind kind;
        QList<ScannedFile> files;
        std::optional<QString> destination;
        ToolError::Kind error;
    };
    const std::vector<Case> cases = {
        {"no files", AssistantActionKind::copy, {}, at("d"), ToolError::Kind::nothingToDo},
        {"key folder in any case", AssistantActionKind::trash, {good, keys}, std::nullopt, ToolError::Kind::unsafePath},
        {"not indexed", AssistantActionKind::copy, {unindexed}, at("d"), ToolError::Kind::unsafePath},
        {"missing on disk", AssistantActionKind::move, {gone}, at("d"), ToolError::Kind::unsafePath},
        {"link into ~/.ssh", AssistantActionKind::shareAI, {linked}, std::nullopt, ToolError::Kind::unsafePath},
        {"own data", AssistantActionKind::copy, {own}, at("d"), ToolError::Kind::unsafePath},
        {"destination in own data", AssistantActionKind::copy, {good}, home.korvaneData(), ToolError::Kind::unsafePath},
        {"destination in /etc", AssistantActionKind::move, {good}, QStringLiteral("/etc/cron.d"),
         ToolError::Kind::unsafePath},
        {"no destination", AssistantActionKind::zip, {good}, std::nullopt, ToolError::Kind::missingDestination},
    };
    for (const Case& c : cases) {
        const auto plan = tools->makePlan(c.kind, c.files, c.destination);
        ASSERT_FALSE(plan.ok()) << c.name;
        EXPECT_EQ(plan.error().kind, c.error) << c.name;
    }
    // Nothing was stored: a fresh plan is the only one.
    const auto ok = tools->makePlan(AssistantActionKind::copy, {good}, at("d"));
    ASSERT_TRUE(ok.ok());
    EXPECT_TRUE(tools->storedPlan(ok->id).has_value());
}

TEST_F(ActionPlanTest, RenameAndNewFolderCheckTheTypedName)
{
    const ScannedFile old = file("docs/old.txt");
    ASSERT_TRUE(writeFile(at("docs/taken.txt"), "x"));

    const auto renamed = tools->makeRenamePlan(old, QStringLiteral("  new.txt \n"));
    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(renamed->destination, at("docs/new.txt"));
    EXPECT_EQ(renamed->moves, (QList<AssistantPlannedMove>{{old.path, at("docs/new.txt")}}));
    EXPECT_EQ(renamed->warning, QStringLiteral("The selected file will be renamed in place. The receipt can undo it."));

    EXPECT_EQ(tools->makeRenamePlan(old, QStringLiteral("a/b")).error(),
              ToolError::failed(QStringLiteral("Enter a valid filename without slashes.")));
    EXPECT_EQ(tools->makeRenamePlan(old, QStringLiteral("   ")).error(),
              ToolError::failed(QStringLiteral("Enter a valid filename without slashes.")));
    EXPECT_EQ(tools->makeRenamePlan(old, QStringLiteral("taken.txt")).error(),
              ToolError::failed(QStringLiteral("A file with that name already exists.")));

    const auto made = tools->makeNewFolderPlan(at("docs"), QStringLiteral(" Fresh "));
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made->destination, at("docs/Fresh"));
    EXPECT_TRUE(made->sources.isEmpty());
    EXPECT_EQ(made->totalBytes, 0);
    EXPECT_EQ(tools->makeNewFolderPlan(at("docs"), QStringLiteral("x/y")).error(),
              ToolError::failed(QStringLiteral("Enter a valid folder name without slashes.")));
    EXPECT_EQ(tools->makeNewFolderPlan(work(), QStringLiteral("docs")).error(),
              ToolError::failed(QStringLiteral("That folder already exists or isn't a safe destination.")));
    EXPECT_EQ(tools->makeNewFolderPlan(home.home(), QStringLiteral(".ssh")).error(),
              ToolError::failed(QStringLiteral("That folder already exists or isn't a safe destination.")));
}

TEST_F(ActionPlanTest, PlanJsonKeepsEveryFieldAndLeavesOutAnAbsentDestination)
{
    const ScannedFile a = file("a.txt");
    const auto copy = tools->makePlan(AssistantActionKind::copy, {a}, at("d"));
    const auto trash = tools->makePlan(AssistantActionKind::trash, {a}, std::nullopt);
    ASSERT_TRUE(copy.ok() && trash.ok());

    const QJsonObject json = copy->toJson();
    EXPECT_EQ(json.keys(), (QStringList{"createdAt", "destination", "id", "kind", "moves", "requiresPassword",
                                        "sources", "totalBytes", "warning"}));
    EXPECT_EQ(json.value("id").toString(), ActionJson::uuidText(copy->id));
    EXPECT_EQ(json.value("id").toString(), json.value("id").toString().toUpper());
    EXPECT_FALSE(trash->toJson().contains("destination"));

    const auto back = AssistantActionPlan::fromJson(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->id, copy->id);
    EXPECT_EQ(back->moves, copy->moves);
    EXPECT_EQ(back->createdAt.toSecsSinceEpoch(), copy->createdAt.toSecsSinceEpoch());

    QJsonObject missing = json;
    missing.remove("warning");
    EXPECT_FALSE(AssistantActionPlan::fromJson(missing).has_value());
    QJsonObject badMove = json;
    badMove.insert("moves", QJsonArray{QJsonObject{{"from", "/a"}}});
    EXPECT_FALSE(AssistantActionPlan::fromJson(badMove).has_value());
}
