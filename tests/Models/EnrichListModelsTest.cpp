// The enrichment lists: well-behaved list models (checked by Qt's model
// tester) whose roles read as the jobs and results say; a job whose progress
// moves changes its own row only, a different list resets.
#include "Model/Enrichment/EnrichListModels.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

EnrichJob job(const QString& label, qint64 total)
{
    EnrichJob j;
    j.label = label;
    j.detail = "everything in " + label;
    j.scope = "/lib/" + label;
    j.total = total;
    return j;
}

template <class Model>
struct Watched {
    Model model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changes{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy counts{&model, &Model::countChanged};
};

} // namespace

TEST(EnrichJobModel, RowsReadAsTheJobsAndProgressChangesOneRow)
{
    Watched<EnrichJobModel> w;
    EnrichJob a = job("a", 40);
    const EnrichJob b = job("b", 0);
    w.model.setJobs({a, b});
    ASSERT_EQ(w.model.count(), 2);
    EXPECT_EQ(w.resets.size(), 1);
    EXPECT_EQ(w.counts.size(), 1);

    const QModelIndex first = w.model.index(0);
    EXPECT_EQ(first.data(EnrichJobModel::IdRole).toString(), a.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(first.data(EnrichJobModel::LabelRole).toString(), "a");
    EXPECT_EQ(first.data(EnrichJobModel::DetailRole).toString(), "everything in a");
    EXPECT_EQ(first.data(EnrichJobModel::StatusRole).toString(), "queued");
    EXPECT_EQ(first.data(EnrichJobModel::ScopeRole).toString(), "/lib/a");
    EXPECT_EQ(first.data(EnrichJobModel::ProgressRole).toDouble(), 0.0);
    EXPECT_EQ(w.model.index(1).data(EnrichJobModel::ProgressRole).toDouble(), 0.0); // no total: no division
    EXPECT_EQ(first.data(EnrichJobModel::JobRole), toQml(a));
    EXPECT_EQ(w.model.get(0), toQml(a).toMap());
    EXPECT_TRUE(w.model.get(5).isEmpty());

    // The running job books a batch: its row alone changes.
    a.status = EnrichJob::Status::running;
    a.done = 10;
    w.model.setJobs({a, b});
    EXPECT_EQ(w.resets.size(), 1);
    ASSERT_EQ(w.changes.size(), 1);
    EXPECT_EQ(w.changes.first().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(first.data(EnrichJobModel::StatusRole).toString(), "running");
    EXPECT_DOUBLE_EQ(first.data(EnrichJobModel::ProgressRole).toDouble(), 0.25);

    // Nothing changed: nothing announced.
    w.model.setJobs({a, b});
    EXPECT_EQ(w.changes.size(), 1);

    // A moved job is a different order: the list resets, the count stays.
    w.model.setJobs({b, a});
    EXPECT_EQ(w.resets.size(), 2);
    EXPECT_EQ(w.counts.size(), 1);
    EXPECT_EQ(w.model.index(0).data(EnrichJobModel::LabelRole).toString(), "b");
    w.model.setJobs({});
    EXPECT_EQ(w.model.count(), 0);
    EXPECT_EQ(w.counts.size(), 2);
}

TEST(EnrichResultModel, RowsReadAsTheResultsNewestFirst)
{
    Watched<EnrichResultModel> w;
    EnrichResult r;
    r.file.name = "lease.pdf";
    r.file.path = "/docs/lease.pdf";
    r.preview = "The landlord lets the flat";
    r.method = "AI summary";
    r.summary = "A lease for twelve months.";
    r.tags = {"lease"};
    r.entities = {"Harbour Road"};
    r.embedded = true;
    r.extractable = true;
    r.state = EnrichResult::State::done;
    w.model.setResults({r});
    const QModelIndex row = w.model.index(0);
    EXPECT_EQ(row.data(EnrichResultModel::NameRole).toString(), "lease.pdf");
    EXPECT_EQ(row.data(EnrichResultModel::PathRole).toString(), "/docs/lease.pdf");
    EXPECT_EQ(row.data(EnrichResultModel::PreviewRole).toString(), "The landlord lets the flat");
    EXPECT_EQ(row.data(EnrichResultModel::MethodRole).toString(), "AI summary");
    EXPECT_EQ(row.data(EnrichResultModel::SummaryRole).toString(), "A lease for twelve months.");
    EXPECT_EQ(row.data(EnrichResultModel::TagsRole).toStringList(), QStringList{"lease"});
    EXPECT_EQ(row.data(EnrichResultModel::EntitiesRole).toStringList(), QStringList{"Harbour Road"});
    EXPECT_TRUE(row.data(EnrichResultModel::EmbeddedRole).toBool());
    EXPECT_TRUE(row.data(EnrichResultModel::ExtractableRole).toBool());
    EXPECT_EQ(row.data(EnrichResultModel::StateRole).toString(), "done");
    EXPECT_EQ(row.data(EnrichResultModel::FileRole).toMap().value("path").toString(), "/docs/lease.pdf");
    EXPECT_EQ(w.model.get(0), toQml(r).toMap());

    // A newer result goes in front.
    EnrichResult newer;
    newer.file.name = "notes.txt";
    w.model.setResults({newer, r});
    ASSERT_EQ(w.model.count(), 2);
    EXPECT_EQ(w.model.index(0).data(EnrichResultModel::NameRole).toString(), "notes.txt");
    EXPECT_EQ(w.model.index(1).data(EnrichResultModel::IdRole).toString(), r.id.toString(QUuid::WithoutBraces));
}
