// The in-memory order of the assistant's folder listing.
#include "Model/Store/StoreOrderings.h"

#include <gtest/gtest.h>

namespace {

QList<DirChild> children(const QStringList& names)
{
    QList<DirChild> out;
    for (const QString& n : names) {
        DirChild c;
        c.name = n;
        c.path = "/f/" + n + QString::number(out.size()); // tells equal names apart
        c.isDir = n.startsWith('D');
        out << c;
    }
    return out;
}

} // namespace

TEST(StoreOrderings, FolderListingByNameIgnoringCaseAndStable)
{
    struct Case {
        QStringList names;
        QStringList paths; // expected order, by the path each entry was given
    };
    const Case cases[] = {
        {{"Zeta", "alpha", "Beta"}, {"/f/alpha1", "/f/Beta2", "/f/Zeta0"}},
        {{"report", "Report"}, {"/f/report0", "/f/Report1"}},
        {{"Report", "report"}, {"/f/Report0", "/f/report1"}},
        // No rule puts folders first.
        {{"b", "Dir", "a"}, {"/f/a2", "/f/b0", "/f/Dir1"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString());
        QList<DirChild> list = children(c.names);
        StoreOrderings::sortFolderListing(list);
        QStringList got;
        for (const DirChild& d : list)
            got << d.path;
        EXPECT_EQ(got, c.paths);
    }
}

TEST(StoreOrderings, FolderListingWithManyEqualKeysKeepsCollectedOrder)
{
    // Many names that compare equal, mixed with others: a strict weak order
    // with a stable sort keeps each run of equals in collected order.
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << (i % 3 == 0 ? "same" : i % 3 == 1 ? "SAME" : QString("n%1").arg(i % 7));
    QList<DirChild> list = children(names);
    StoreOrderings::sortFolderListing(list);
    int lastSame = -1;
    for (const DirChild& d : list) {
        if (d.name.compare("same", Qt::CaseInsensitive) != 0)
            continue;
        const int index = d.path.mid(QString("/f/same").size()).toInt();
        EXPECT_GT(index, lastSame);
        lastSame = index;
    }
}
