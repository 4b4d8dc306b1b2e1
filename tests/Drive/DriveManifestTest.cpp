// The drive's recovery record: its exact bytes, strict reading, the two
// in-place edits, atomic saving, and an unreadable file kept aside.
#include "Model/Drive/DriveManifest.h"

#include "tests/Drive/DriveTree.h"

using namespace DriveTree;

namespace {

// Parses an ISO date and normalises it to UTC, so comparisons don't depend on the machine's time
// zone.
QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// Holds one move and one archive with a single entry, so one removal empties the archive. The
// state is glacierized although a move is recorded too. The quotes in the label exercise escaping.
DriveManifest sample()
{
    DriveManifest m;
    m.driveName = "Backup";
    m.createdAt = at("2025-03-14T09:26:53Z");
    m.updatedAt = at("2025-03-14T10:00:00Z");
    m.state = DriveManifest::State::glacierized;
    m.reorg << DriveManifest::Move{"Photos/2019/a.jpg", "Korvane Organized/Images/a.jpg", "Images", 12};
    m.archives << DriveManifest::Archive{"Vesperin Glacier/Photos.tar.zst", "Photos \"old\"", 200, 80,
                                         {{"Photos/b.png", "Photos/b.png", 0}}};
    return m;
}

// Must match sample() byte for byte. Keys are in alphabetical order at every level, slashes are
// written as \/, dates have whole seconds, and no newline follows the last brace. Changing a value
// in sample() means changing it here.
const char* const kGolden = R"({
  "archives" : [
    {
      "archiveRel" : "Vesperin Glacier\/Photos.tar.zst",
      "compBytes" : 80,
      "entries" : [
        {
          "entryPath" : "Photos\/b.png",
          "origRel" : "Photos\/b.png",
          "size" : 0
        }
      ],
      "label" : "Photos \"old\"",
      "origBytes" : 200
    }
  ],
  "createdAt" : "2025-03-14T09:26:53Z",
  "driveName" : "Backup",
  "reorg" : [
    {
      "fromRel" : "Photos\/2019\/a.jpg",
      "size" : 12,
      "toRel" : "Korvane Organized\/Images\/a.jpg",
      "type" : "Images"
    }
  ],
  "state" : "glacierized",
  "updatedAt" : "2025-03-14T10:00:00Z",
  "version" : 1
})";

TEST(DriveManifestTest, EncodesTheExactFormAndReadsItBack)
{
    const DriveManifest m = sample();
    EXPECT_EQ(QString::fromUtf8(m.encode()), QString::fromUtf8(kGolden));
    const auto back = DriveManifest::decode(m.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);

    DriveManifest empty = DriveManifest::fresh("/media/u/Backup", at("2025-01-02T03:04:05.678Z"));
    // An empty list is written with a blank line between its brackets, not as [].
    EXPECT_TRUE(QString::fromUtf8(empty.encode()).contains("\"reorg\" : [\n\n  ],"));
    // The .678 is dropped on writing, so a date with milliseconds doesn't come back equal to the
    // original.
    EXPECT_EQ(DriveManifest::decode(empty.encode())->createdAt, at("2025-01-02T03:04:05Z"));

    // Another JSON reader agrees.
    QTemporaryDir tmp;
    put(tmp.path() + "/m.json", m.encode());
    // Also shows that the escaped slashes reach another reader as plain ones.
    EXPECT_TRUE(sh("/usr/bin/python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
                   "assert d['reorg'][0]['fromRel']=='Photos/2019/a.jpg'\" '"
                   + tmp.path() + "/m.json'"));
}

TEST(DriveManifestTest, ReadingIsStrict)
{
    // Each case makes one change to a copy of this valid text. replace() leaves the text alone
    // when its pattern isn't found, so after a change of format a case meant to fail would read
    // fine and be reported, but the unknown-key case would pass without testing anything.
    const QString good = QString::fromUtf8(sample().encode());
    struct Case {
        const char* name;
        QString json;
        bool reads;
    };
    const QList<Case> cases{
        {"as written", good, true},
        {"unknown key ignored", QString(good).replace("\"version\" : 1", "\"version\" : 1, \"extra\" : [1]"), true},
        {"unknown state", QString(good).replace("\"glacierized\"", "\"archived\""), false},
        {"fractional date", QString(good).replace("09:26:53Z", "09:26:53.5Z"), false},
        {"date without zone", QString(good).replace("09:26:53Z", "09:26:53"), false},
        {"missing key", QString(good).replace("\"driveName\" : \"Backup\",", ""), false},
        {"null value", QString(good).replace("\"size\" : 12", "\"size\" : null"), false},
        {"string for a number", QString(good).replace("\"compBytes\" : 80", "\"compBytes\" : \"80\""), false},
        {"fraction for an integer", QString(good).replace("\"origBytes\" : 200", "\"origBytes\" : 200.5"), false},
        {"entry without its path", QString(good).replace("\"entryPath\" : \"Photos\\/b.png\",", ""), false},
        {"not an object", "[1,2]", false},
        {"truncated", good.left(good.size() / 2), false},
    };
    // decode reports a rejected record as an empty optional; the case name in the message tells
    // which one went wrong.
    for (const Case& c : cases)
        EXPECT_EQ(DriveManifest::decode(c.json.toUtf8()).has_value(), c.reads) << c.name;
}

TEST(DriveManifestTest, ClearReorgAndRemoveEntryFollowTheState)
{
    const QDateTime later = at("2025-06-01T00:00:00Z");

    DriveManifest m = sample();
    m.removeEntry("Vesperin Glacier/Other.tar.zst", "Photos/b.png", later);
    EXPECT_EQ(m, sample()) << "no such archive: nothing changes, not even the date";

    // The archive is known but the entry isn't: the archives stay as they are, yet the date moves
    // on, unlike with an unknown archive.
    m.removeEntry("Vesperin Glacier/Photos.tar.zst", "Photos/none.png", later);
    EXPECT_EQ(m.archives, sample().archives);
    EXPECT_EQ(m.updatedAt, later);

    // This was the only entry, so the archive goes with it. With no archives left the state falls
    // back by what remains: reorganized if there are moves, clean if there are none.
    m.removeEntry("Vesperin Glacier/Photos.tar.zst", "Photos/b.png", later);
    EXPECT_TRUE(m.archives.isEmpty());
    EXPECT_EQ(m.state, DriveManifest::State::reorganized) << "moves are left";

    DriveManifest noMoves = sample();
    noMoves.reorg.clear();
    noMoves.removeEntry("Vesperin Glacier/Photos.tar.zst", "Photos/b.png", later);
    EXPECT_EQ(noMoves.state, DriveManifest::State::clean);

    // Clearing the moves leaves a glacierized drive glacierized, since its archives are still
    // needed.
    DriveManifest g = sample();
    g.clearReorg(later);
    EXPECT_TRUE(g.reorg.isEmpty());
    EXPECT_EQ(g.state, DriveManifest::State::glacierized);
    DriveManifest r = sample();
    // The archive is still in this record, yet the result is clean: clearReorg goes by the state
    // and not by the list of archives.
    r.state = DriveManifest::State::reorganized;
    r.clearReorg(later);
    EXPECT_EQ(r.state, DriveManifest::State::clean);
}

TEST(DriveManifestTest, SavesAtomicallyAndKeepsAnUnreadableRecordAside)
{
    QTemporaryDir tmp;
    const QString drive = tmp.path() + "/Backup";
    QDir().mkpath(drive);
    // A fixed time is passed in because it ends up in the name of the file kept aside, as
    // 20250314-120000.
    const QDateTime now = at("2025-03-14T12:00:00Z");

    // A missing record is a normal answer: the caller gets a fresh manifest named after the
    // drive's folder and can tell the cases apart by status.
    const auto missing = DriveManifestStore::read(drive, now);
    EXPECT_EQ(missing.status, DriveManifestStore::Status::missing);
    EXPECT_EQ(missing.manifest.driveName, "Backup");
    EXPECT_FALSE(QFileInfo::exists(drive + "/.korvane")) << "reading never writes";

    ASSERT_TRUE(DriveManifestStore::save(sample(), drive, nullptr, now));
    // The saved updatedAt is still 10:00:00 although now is 12:00:00: saving doesn't stamp the
    // date, so whoever edits the manifest sets it.
    EXPECT_EQ(get(drive + "/.korvane/manifest.json"), QByteArray(kGolden));
    EXPECT_EQ(DriveManifestStore::read(drive, now).status, DriveManifestStore::Status::loaded);

    // A damaged record reads as fresh, and the next save keeps it aside first.
    put(drive + "/.korvane/manifest.json", "{\"reorg\": [ damaged");
    const auto damaged = DriveManifestStore::read(drive, now);
    EXPECT_EQ(damaged.status, DriveManifestStore::Status::unreadable);
    // The caller gets a usable fresh manifest, and the status is the only sign that an older
    // record exists but couldn't be read.
    EXPECT_EQ(damaged.manifest, DriveManifest::fresh(drive, now));
    ASSERT_TRUE(DriveManifestStore::save(damaged.manifest, drive, nullptr, now));
    // The damaged bytes survive unchanged under a name built from the save time, so nothing in
    // them is lost to the new record.
    EXPECT_EQ(get(drive + "/.korvane/manifest.json.unreadable-20250314-120000"), "{\"reorg\": [ damaged");
    EXPECT_EQ(DriveManifestStore::load(drive, now), DriveManifest::fresh(drive, now));

    // A drive where the record can't be written says so.
    const QString readOnly = tmp.path() + "/RO";
    // A plain file with the folder's name makes creating the folder fail, whatever rights the test
    // runs with.
    put(readOnly + "/.korvane", "a file where the folder should be");
    QString why;
    EXPECT_FALSE(DriveManifestStore::save(sample(), readOnly, &why, now));
    EXPECT_FALSE(why.isEmpty());

    EXPECT_EQ(DriveManifestStore::relative("/media/u/Backup", "/media/u/Backup/Photos/a.jpg"), "Photos/a.jpg");
    // A path outside the drive comes back unchanged, so the result may still be absolute.
    EXPECT_EQ(DriveManifestStore::relative("/media/u/Backup", "/elsewhere/a.jpg"), "/elsewhere/a.jpg");
}

} // namespace
