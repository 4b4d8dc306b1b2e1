// What the collections screen shows, as tables: which cards the search and
// the sort leave and in what order, the card and pane texts, and which linked
// file the keys act on and where the arrows move it.
#include "Model/Collections/CollectionsView.h"
#include "Model/Models/Format.h"
#include "tests/support/Names.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using CollectionsView::Sort;

FileCollection collection(const QString& name, double updated, qint64 size)
{
    FileCollection c;
    c.id = name;
    c.name = name;
    c.updatedAt = updated;
    c.totalSize = size;
    return c;
}

// In the store's order: most recently updated first, then by name.
const QList<FileCollection> kStore{
    collection("cedar", 500, 10), collection("aster", 400, 0), collection("Birch", 400, 300),
    collection("Q3 Reports", 300, 300), collection("two  spaces", 200, 5), collection("birch", 100, 20)};

TEST(CollectionsView, SearchAndSortTable)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        QString query;
        Sort sort;
        QStringList expected;
    };
    const QList<Case> cases{
        {"", Sort::recent, {"cedar", "aster", "Birch", "Q3 Reports", "two  spaces", "birch"}},
        {"report", Sort::recent, {"Q3 Reports"}},
        {"  ", Sort::recent, {"two  spaces"}},
        {" report", Sort::recent, {"Q3 Reports"}},
        {"zzz", Sort::name, {}},
        // Case does not count; equal names keep the more recently updated first.
        {"", Sort::name, {"aster", "Birch", "birch", "cedar", "Q3 Reports", "two  spaces"}},
        // Largest first; equal sizes keep the store's order; empty ones last.
        {"", Sort::size, {"Birch", "Q3 Reports", "birch", "cedar", "two  spaces", "aster"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(CollectionsView::visible(kStore, c.query, c.sort)), c.expected)
            << c.query.toStdString() << " " << int(c.sort);
}

TEST(CollectionsView, SortLabels)
{
    EXPECT_EQ(CollectionsView::sortLabels(), QStringList({"Recently updated", "Name", "Size"}));
    EXPECT_EQ(CollectionsView::sortFromLabel("Name"), Sort::name);
    EXPECT_EQ(CollectionsView::sortFromLabel("Size"), Sort::size);
    EXPECT_FALSE(CollectionsView::sortFromLabel("name"));
    EXPECT_FALSE(CollectionsView::sortFromLabel(""));
}

TEST(CollectionsView, CardAndPaneTexts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CollectionsView::countLine(1, 2000), "1 item · 2.0 kB");
    EXPECT_EQ(CollectionsView::countLine(0, 0), "0 items · —");
    EXPECT_EQ(CollectionsView::countLine(1204, -1), "1,204 items · —");
    EXPECT_EQ(CollectionsView::missingText(3), "3 missing");
    EXPECT_EQ(CollectionsView::missingText(1204), "1204 missing");
    EXPECT_EQ(CollectionsView::linkCountLine(1), "1 linked item");
    EXPECT_EQ(CollectionsView::linkCountLine(0), "0 linked items");
    EXPECT_EQ(CollectionsView::linkCountLine(2500), "2,500 linked items");
    EXPECT_EQ(byteSizeOrDash(0), "—"); // the cards' sizes
    EXPECT_EQ(byteSizeOrDash(1), "1 byte");

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    const struct {
        qint64 secondsAgo;
        QString text;
    } ago[]{{0, "Updated 0 sec. ago"},   {-30, "Updated 0 sec. ago"}, {59, "Updated 59 sec. ago"},
            {300, "Updated 5 min. ago"}, {7200, "Updated 2 hr. ago"}, {86400, "Updated 1 day ago"},
            {3 * 86400, "Updated 3 days ago"}, {14 * 86400, "Updated 2 wk. ago"}, {400 * 86400, "Updated 1 yr. ago"}};
    for (const auto& a : ago)
        EXPECT_EQ(CollectionsView::updatedLine(double(now.toSecsSinceEpoch() - a.secondsAgo), now), a.text);
}

CollectionItem link(const QString& path, bool available)
{
    CollectionItem item;
    item.collectionID = "c";
    item.path = path;
    item.snapshotName = path;
    if (available) {
        ScannedFile f;
        f.path = path;
        f.name = path;
        item.file = f;
    }
    return item;
}

// a, b (unavailable), c, d
const QList<CollectionItem> kItems{link("a", true), link("b", false), link("c", true), link("d", true)};

std::optional<QString> pathOf(const std::optional<ScannedFile>& f) { return f ? std::optional(f->path) : std::nullopt; }

TEST(CollectionsView, ActivePreviewFileTable)
{
    using Opt = std::optional<QString>;
    const struct {
        Opt active;
        QSet<QString> ticked;
        Opt expected;
    } cases[]{
        {std::nullopt, {}, "a"},       // the first available
        {std::nullopt, {"c"}, "c"},    // a ticked one
        {std::nullopt, {"b"}, std::nullopt}, // a ticked unavailable one gives nothing
        {"d", {"c"}, "d"},             // the active path wins over the ticks
        {"b", {}, std::nullopt},       // no fallback from an unavailable active item
        {"gone", {}, std::nullopt},    // nor from a removed one
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathOf(CollectionsView::activePreviewFile(kItems, c.ticked, c.active)), c.expected)
            << c.active.value_or("-").toStdString();
    EXPECT_FALSE(CollectionsView::activePreviewFile({link("x", false)}, {}, std::nullopt));
    EXPECT_FALSE(CollectionsView::activePreviewFile({}, {}, std::nullopt));
}

TEST(CollectionsView, MoveActivePreviewTable)
{
    using Opt = std::optional<QString>;
    const struct {
        Opt active;
        int step;
        Opt expected;
    } cases[]{
        {std::nullopt, 1, "c"},  // from the first available, skipping the unavailable
        {std::nullopt, -1, "a"}, // clamped at the start
        {"a", -1, "a"},
        {"c", 1, "d"},
        {"d", 1, "d"},           // no wrap-around
        {"b", 1, "c"},           // an unavailable active path counts from the first
        {"gone", -1, "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollectionsView::moveActivePreview(kItems, c.active, c.step), c.expected)
            << c.active.value_or("-").toStdString() << " " << c.step;
    EXPECT_FALSE(CollectionsView::moveActivePreview({link("x", false)}, std::nullopt, 1));
}

} // namespace
