// The start sheet's project browser: search and period (with the calendar of
// a time zone that changes its clocks), grouping under design systems with
// the templates first, the order within and between groups, the meta line,
// relative dates, the empty texts, and the list model over a studio state.
#include "Model/Studio/StudioProjectBrowserModel.h"
#include "Model/Studio/StudioProjectGroups.h"
#include "tests/Studio/StudioStateFixture.h"

#include <QAbstractItemModelTester>
#include <QTimeZone>

using namespace StudioProjectGroups;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

QDateTime berlin(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), kBerlin); }

StudioProject projectNamed(const QString& id, const QString& name, const QDateTime& at,
                      std::optional<QString> brand = std::nullopt, bool isTemplate = false)
{
    StudioProject p;
    p.id = id;
    p.name = name;
    p.updatedAt = at.toUTC();
    p.brandID = brand;
    p.isTemplate = isTemplate;
    return p;
}

BrandKit brandKit(const QString& id, const QString& name)
{
    BrandKit k;
    k.id = id;
    k.name = name;
    return k;
}

// "Title: id id | Title: id" for a grouping.
std::string layout(const QList<Group>& groups)
{
    QStringList parts;
    for (const Group& g : groups) {
        QStringList ids;
        for (const StudioProject& p : g.projects)
            ids << p.id;
        parts << g.title + ": " + ids.join(' ');
    }
    return parts.join(" | ").toStdString();
}

} // namespace

TEST(StudioProjectGroups, GroupsUnderDesignSystemsWithTemplatesFirst)
{
    const QDateTime now = berlin(2026, 4, 2, 12, 0);
    const QList<BrandKit> kits = {brandKit("K1", "Acme"), brandKit("K2", "Zeta"), brandKit("K3", "Acme"),
                                  brandKit("K4", "No design system")};
    const QList<StudioProject> projects = {
        projectNamed("a1", "Acme deck", now.addSecs(-3600), "K1"),
        projectNamed("z1", "Zeta one", now.addSecs(-30), "K2"),
        projectNamed("a2", "Acme two", now.addSecs(-60), "K3"),   // another kit named Acme: the same group
        projectNamed("a3", "Acme three", now.addSecs(-60), "K1"), // same time as a2: keeps list order
        projectNamed("n1", "Loose", now.addDays(-2)),
        projectNamed("d1", "Orphan", now.addDays(-1), "GONE"),    // its kit was deleted
        projectNamed("n2", "Named none", now.addDays(-3), "K4"),
        projectNamed("t1", "Old template", now.addDays(-9), "K1", true),
        projectNamed("t2", "New template", now.addDays(-1), std::nullopt, true),
    };
    EXPECT_EQ(layout(groups(projects, kits, "", DateFilter::all, now)),
              "Templates: t2 t1 | Zeta: z1 | Acme: a2 a3 a1 | No design system: d1 n1 n2");

    // Templates alone when the filters leave nothing else; none when they leave no template.
    EXPECT_EQ(layout(groups(projects, kits, "template", DateFilter::all, now)), "Templates: t2 t1");
    EXPECT_EQ(layout(groups(projects, kits, "", DateFilter::today, now)), "Zeta: z1 | Acme: a2 a3 a1");
    EXPECT_TRUE(groups(projects, kits, "nothing like it", DateFilter::all, now).isEmpty());
    EXPECT_TRUE(groups({}, kits, "", DateFilter::all, now).isEmpty());
    // A design system itself named "Templates" is a group of its own.
    const QList<Group> twice =
        groups({projectNamed("t", "T", now, std::nullopt, true), projectNamed("p", "P", now.addSecs(-1), "K9")},
               {brandKit("K9", "Templates")}, "", DateFilter::all, now);
    ASSERT_EQ(twice.size(), 2);
    EXPECT_TRUE(twice[0].templates);
    EXPECT_FALSE(twice[1].templates);
    EXPECT_EQ(twice[1].title, "Templates");
}

TEST(StudioProjectGroups, SearchTrimsAndLowerCasesTheQuery)
{
    const QDateTime now = berlin(2026, 4, 2, 12, 0);
    const QList<StudioProject> projects = {
        projectNamed("q", "Quarterly report", now),
        projectNamed("r", "REPORTING", now),
        projectNamed("x", "Expenses", now),
        projectNamed("c", QString::fromUtf8("Caf\u00e9 menu"), now),   // precomposed é
        projectNamed("d", QString::fromUtf8("Cafe\u0301 list"), now),  // e + combining accent
        projectNamed("e", "Cafe plain", now),
    };
    struct Case {
        QString query;
        const char* ids;
    };
    const QList<Case> cases = {
        {"  Report  ", "q r"},
        {"\tREPORT\u2003", "q r"}, // a tab and an em space are trimmed
        {"   ", "q r x c d e"},
        {"report\n", ""},          // line breaks are not trimmed
        {QString::fromUtf8("caf\u00e9"), "c d"},
        {QString::fromUtf8("CAFE\u0301"), "c d"},
        {"cafe", "e"},             // accents must match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        QStringList ids;
        for (const Group& g : groups(projects, {}, c.query, DateFilter::all, now))
            for (const StudioProject& p : g.projects)
                ids << p.id;
        EXPECT_EQ(ids.join(' '), c.ids);
    }
    EXPECT_EQ(emptyMessage("   "), "No projects match “   ”");
    EXPECT_EQ(emptyMessage(""), "No projects in this period");
}

TEST(StudioProjectGroups, PeriodsAreCalendarDaysInTheLocalTimeZone)
{
    // Berlin moves its clocks forward on 29 March 2026: the week before
    // 2 April noon has only 167 hours.
    const QDateTime now = berlin(2026, 4, 2, 12, 0);
    EXPECT_EQ(cutoff(DateFilter::all, now), std::nullopt);
    EXPECT_EQ(cutoff(DateFilter::today, now)->toUTC(), berlin(2026, 4, 2, 0, 0).toUTC());
    EXPECT_EQ(cutoff(DateFilter::week, now)->toUTC(), berlin(2026, 3, 26, 12, 0).toUTC());
    EXPECT_EQ(now.toUTC().toSecsSinceEpoch() - cutoff(DateFilter::week, now)->toSecsSinceEpoch(), 167 * 3600);
    EXPECT_EQ(cutoff(DateFilter::month, now)->toUTC(), berlin(2026, 3, 3, 12, 0).toUTC());
    EXPECT_EQ(filterFromRaw("week"), DateFilter::week);
    EXPECT_EQ(filterFromRaw("Week"), std::nullopt);

    struct Case {
        QDateTime saved;
        DateFilter filter;
        bool kept;
    };
    const QDateTime early = berlin(2026, 4, 2, 0, 5);
    const QList<Case> cases = {
        {berlin(2026, 4, 2, 0, 0), DateFilter::today, true}, // exactly at the cutoff
        {berlin(2026, 4, 1, 23, 59), DateFilter::today, false},
        {early.addSecs(-(6 * 24 + 23) * 3600), DateFilter::week, true},
        {early.addDays(-7).addSecs(-60), DateFilter::week, false},
        {berlin(2026, 3, 26, 0, 6), DateFilter::week, true},
        {berlin(2026, 3, 3, 0, 5), DateFilter::month, true},
        {berlin(2026, 3, 3, 0, 4), DateFilter::month, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.toString(Qt::ISODate).toStdString() + " " + rawValue(c.filter).toStdString());
        EXPECT_EQ(groups({projectNamed("p", "P", c.saved)}, {}, "", c.filter, early).size(), c.kept ? 1 : 0);
    }
}

TEST(StudioProjectGroups, MetaLineAndRelativeDates)
{
    const QDateTime now = berlin(2026, 4, 2, 12, 0);
    StudioProject p = projectNamed("p", "P", now.addSecs(-3 * 3600));
    p.versionCount = 3;
    p.pageLabel = QStringLiteral("A4 · portrait");
    EXPECT_EQ(meta(p, now), "v3 · A4 · portrait · 3 hours ago");
    p.pageLabel.reset();
    p.versionCount = 0;
    p.updatedAt = now.addDays(-1).toUTC();
    EXPECT_EQ(meta(p, now), "v0 · yesterday");

    struct Case {
        QDateTime date;
        const char* text;
    };
    const QList<Case> cases = {
        {now, "now"},
        {now.addSecs(-1), "1 second ago"},
        {now.addSecs(-90), "1 minute ago"},
        {now.addSecs(-3600), "1 hour ago"},
        {now.addSecs(-23 * 3600), "23 hours ago"},
        {now.addDays(-2), "2 days ago"},
        {now.addDays(-7), "last week"},
        {now.addDays(-20), "2 weeks ago"},
        {now.addMonths(-1), "last month"},
        {now.addMonths(-5), "5 months ago"},
        {now.addYears(-1), "last year"},
        {now.addYears(-3), "3 years ago"},
        {now.addSecs(300), "in 5 minutes"},
        {now.addDays(1), "tomorrow"},
        {QDateTime(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relativeDate(c.date, now), c.text) << c.text;
}

TEST_F(StudioStateTest, BrowserListFollowsTheProjectsKitsAndFilters)
{
    const BrandKit acme = kit("Acme");
    const QDateTime now(QDate(2026, 6, 10), QTime(15, 0), Qt::UTC);
    auto write = [&](const QString& id, const QString& name, qint64 agoSecs, const QJsonValue& brand, bool isTemplate) {
        QJsonObject manifest{{"name", name},
                             {"updatedAt", double(now.addSecs(-agoSecs).toSecsSinceEpoch())},
                             {"isTemplate", isTemplate}};
        if (!brand.isNull())
            manifest.insert("brandID", brand);
        writeFile(projectsRoot() + "/" + id + "/manifest.json", QJsonDocument(manifest).toJson());
        writeFile(projectsRoot() + "/" + id + "/" + StudioProjectStore::versionFileName(1), "<p>1</p>");
    };
    write("P1", "Quarterly report", 3600, acme.id, false);
    write("P2", "Loose notes", 7200, QJsonValue(), false);
    write("T1", "Deck", 60, acme.id, true);
    st->prepare();
    ASSERT_EQ(st->projectList().size(), 3);

    StudioProjectBrowserModel model;
    StudioProjectBrowserRows& list = *model.rows();
    QAbstractItemModelTester tester(&list);
    model.clock = [now] { return now; };
    model.setStudio(st.get());
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i) {
            const QModelIndex ix = list.index(i);
            const QStringList section = ix.data(StudioProjectBrowserRows::SectionRole).toString().split(QChar(0x1f));
            const int group = section.value(0).toInt();
            EXPECT_EQ(section.value(1), model.groupTitle(group));
            EXPECT_EQ(section.value(2).toInt(), model.groupCount(group));
            out << model.groupTitle(group) + "(" + QString::number(model.groupCount(group)) + ")/" +
                       ix.data(StudioProjectBrowserRows::NameRole).toString();
        }
        return out.join(", ");
    };
    EXPECT_EQ(rows(), "Templates(1)/Deck, Acme(1)/Quarterly report, No design system(1)/Loose notes");
    EXPECT_EQ(list.index(0).data(StudioProjectBrowserRows::TooltipRole).toString(),
              "Start a new document from “Deck” — pages and brand carry over, the chat doesn't");
    EXPECT_EQ(list.index(1).data(StudioProjectBrowserRows::TooltipRole).toString(), "Open “Quarterly report”");
    EXPECT_EQ(list.index(1).data(StudioProjectBrowserRows::MetaRole).toString(), "v1 · 1 hour ago");

    // A renamed kit renames its group; a deleted one sends its projects to "No design system".
    st->renameBrandKit(acme.id, "Acme Blue");
    EXPECT_EQ(rows(), "Templates(1)/Deck, Acme Blue(1)/Quarterly report, No design system(1)/Loose notes");
    st->deleteBrandKit(acme.id);
    EXPECT_EQ(rows(), "Templates(1)/Deck, No design system(2)/Quarterly report, No design system(2)/Loose notes");

    model.setQuery("  NOTES ");
    EXPECT_EQ(rows(), "No design system(1)/Loose notes");
    model.setQuery("zzz");
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.emptyMessage(), "No projects match “zzz”");
    model.setQuery("");
    model.setDateFilter("today");
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.emptyMessage(), "No projects in this period");

    // A row opens its project; a template's row starts a new document from it.
    model.activate("P2");
    EXPECT_EQ(st->projectID(), QStringLiteral("P2"));
    model.activate("T1");
    EXPECT_NE(st->projectID(), QStringLiteral("T1"));
    EXPECT_EQ(st->docName(), "Deck — new");
    EXPECT_EQ(st->projectList().size(), 4);
    // While a generation runs a template makes no copy.
    st->setThinking(true);
    model.activate("T1");
    EXPECT_EQ(st->projectList().size(), 4);
    EXPECT_EQ(toasts.last(), "Wait for the current generation to finish (or stop it) first.");
}
