// The data catalog the script engine shows the model, with the columns our
// own duckdb command describes (the real command over real files).
#include "Model/Engines/SqlQueryTool.h"
#include "Model/Studio/StudioScriptCatalog.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace StudioScriptEngine;

namespace {

// Each test gets its own temporary home. Files come in two forms: source() writes real bytes, for
// code that opens the file, while named() only fills in the fields, for code that can do with the
// name and size. fakeDuckdb() writes small programs that stand in for the describing command, so
// failures and odd output can be produced at will.
struct StudioScriptCatalog : ::testing::Test {
    TempHome home;
    PinnedLocale locale;
    // Numbers the fake commands, so that several of them can sit in one table of cases without
    // overwriting each other.
    int fakes = 0;

    ScannedFile source(const QString& name, const QByteArray& bytes, const QString& folder = "data")
    {
        const QString path = home.root() + '/' + folder + '/' + name;
        writeFile(path, bytes);
        ScannedFile f;
        f.name = name;
        f.path = path;
        f.ext = QFileInfo(name).suffix();
        f.size = bytes.size();
        return f;
    }
    // The path leads to no file, so an entry made here has no columns to show, whatever its
    // suffix. The suffix keeps the case of the name, which is how XLSX in capitals reaches the
    // catalog.
    static ScannedFile named(const QString& name, qint64 size = 10)
    {
        ScannedFile f;
        f.name = name;
        f.path = "/nowhere/" + name;
        f.ext = QFileInfo(name).suffix();
        f.size = size;
        return f;
    }
    // GTEST_SKIP returns from this helper only, not from the test that called it. Callers must
    // therefore check IsSkipped() and return themselves, or they would run on without the command.
    void requireDuckdb()
    {
        if (!SqlQueryTool::locate())
            GTEST_SKIP() << "korvane-duckdb is not built (scripts/setup.sh installs DuckDB)";
    }
    // A stand-in duckdb command made of a shell script.
    QString fakeDuckdb(const QByteArray& body)
    {
        const QString path = home.root() + QString("/bin/fake-duckdb-%1").arg(++fakes);
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        // Without the execute bit the script could not be started, and the failure cases would
        // pass for the wrong reason.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
};

} // namespace

TEST_F(StudioScriptCatalog, ListsTheDataFilesWithTheirColumnsAndNamesTheRest)
{
    requireDuckdb();
    if (IsSkipped())
        return;
    QByteArray csv = "region,revenue,\"units, sold\"\n";
    // The header is 29 bytes and each pass adds 30, so the loop stops after 48 passes at 1469
    // bytes. That reads 1.5 kB only when a kilobyte is 1000 bytes; with 1024 it would be 1.4.
    while (csv.size() < 1450) // 1.5 kB on disk
        csv += "North,1200.5,3\nSouth,800.25,4\n";
    const QList<ScannedFile> sources = {source("data.csv", csv), named("notes.pdf"),
                                        source("events.json", R"([{"id": 1, "tags": {"a": "x", "b": [1, 2]}}])"),
                                        named("Q1 sales.XLSX", 2'400'000)};
    // The variable name is the file's base name in capitals with the space turned into an
    // underscore: Q1 sales becomes Q1_SALES. The quoted CSV header stays one column although it
    // holds a comma, and the nested JSON object is described as one STRUCT column.
    EXPECT_EQ(schemaBlock(sources).toStdString(),
              QString("AVAILABLE DATA FILES:\n"
              "\n- env KORVANE_DS_DATA\n  name: data.csv \u00b7 1.5 kB\n"
              "  columns: region VARCHAR, revenue DOUBLE, units, sold BIGINT\n"
              "\n- env KORVANE_DS_EVENTS\n  name: events.json \u00b7 44 bytes\n"
              "  columns: id BIGINT, tags STRUCT(a VARCHAR, b BIGINT[])\n"
              // A spreadsheet is data, but duckdb has no reader for it.
              "\n- env KORVANE_DS_Q1_SALES\n  name: Q1 sales.XLSX \u00b7 2.4 MB\n"
              "\n(Non-tabular sources \u2014 the writing stage reads these itself: notes.pdf)\n").toStdString());
}

TEST_F(StudioScriptCatalog, DescribesUpToEightyColumnsOfAnyReadableKind)
{
    requireDuckdb();
    if (IsSkipped())
        return;
    QStringList header;
    QStringList row;
    // Ten columns more than the limit of 80, each holding one whole number, so that every
    // described type is BIGINT.
    for (int i = 1; i <= 90; ++i) {
        header << QString("c%1").arg(i);
        row << QString::number(i);
    }
    const std::optional<QStringList> wide =
        describeColumns(source("wide.csv", (header.join(',') + '\n' + row.join(',') + '\n').toUtf8()).path);
    // The optional is dereferenced below, so a failed description has to end the test here.
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->size(), 80);
    EXPECT_EQ(wide->first(), "c1 BIGINT");
    EXPECT_EQ(wide->last(), "c80 BIGINT");

    const struct {
        const char* name;
        QByteArray bytes;
        QStringList columns;
    } kinds[] = {
        // The quote in the name reaches the reader doubled.
        {"o'brien's.csv", "a,b\n1,x\n", {"a BIGINT", "b VARCHAR"}},
        {"tabs.tsv", "a\tb\n1\t2.5\n", {"a BIGINT", "b DOUBLE"}},
        {"rows.ndjson", "{\"k\": \"v\"}\n{\"k\": \"w\"}\n", {"k VARCHAR"}},
        {"list.txt", "word\nalpha\nbeta\n", {"word VARCHAR"}},
    };
    // Comparing the optional with a plain list also fails when nothing could be described, since
    // an empty optional equals no list.
    for (const auto& kind : kinds)
        EXPECT_EQ(describeColumns(source(kind.name, kind.bytes).path), kind.columns) << kind.name;

    // The fixture is copied into the temporary home like the other files. Its whole numbers come
    // out as INTEGER, where the text files above give BIGINT, because Parquet carries its own
    // column types.
    QFile parquet(KORVANE_SOURCE_DIR "/tests/Engines/fixtures/trips.parquet");
    ASSERT_TRUE(parquet.open(QIODevice::ReadOnly));
    EXPECT_EQ(describeColumns(source("trips.parquet", parquet.readAll()).path),
              (QStringList{"city VARCHAR", "year INTEGER", "photos INTEGER"}));
}

TEST_F(StudioScriptCatalog, AFileThatCannotBeDescribedLosesOnlyItsColumnsLine)
{
    const QString csv = source("data.csv", "a,b\n1,2\n").path;
    // The options are the command and its time limit in milliseconds: 300 runs out long before the
    // 30 seconds of sleep. There exec replaces the shell with sleep, so ending the process leaves
    // no child behind. The fakes for the spreadsheet and the map exit cleanly and print a
    // column_name header, so a failed command is not what leaves these two undescribed.
    const struct {
        const char* name;
        QString path;
        CatalogOptions options;
    } cases[] = {
        {"no duckdb command", csv, {QString(), 20000}},
        {"duckdb fails", csv, {fakeDuckdb("echo 'Binder Error' >&2; exit 1"), 20000}},
        {"not a list of columns", csv, {fakeDuckdb("echo 'something,else'; echo '1,2'"), 20000}},
        {"duckdb passes its time limit", csv, {fakeDuckdb("exec sleep 30"), 300}},
        {"no reader for a spreadsheet", source("book.xls", "x").path, {fakeDuckdb("echo 'column_name\nz'"), 20000}},
        {"no reader for a map", source("shapes.geojson", "{}").path, {fakeDuckdb("echo 'column_name\nz'"), 20000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeColumns(c.path, c.options), std::nullopt) << c.name;

    // The entry has the real path and the true size, 8 bytes, so the failing command is the one
    // thing that can cost it the columns line.
    ScannedFile data = named("data.csv", 8);
    data.path = csv;
    EXPECT_EQ(schemaBlock({data}, {fakeDuckdb("exit 3"), 20000}),
              QString("AVAILABLE DATA FILES:\n\n- env KORVANE_DS_DATA\n  name: data.csv \u00b7 8 bytes\n"));

    // What the command prints is read as CSV, in the order of its header.
    EXPECT_EQ(describeColumns(csv, {fakeDuckdb("printf 'null,column_type,column_name\\nYES,\"DECIMAL(9,2)\",\"a \"\"b\"\"\"\\n'"),
                                    20000}),
              QStringList{"a \"b\" DECIMAL(9,2)"});
}

TEST_F(StudioScriptCatalog, EachDataFileGetsAVariableOfItsOwn)
{
    const QString longName = QString(45, 'x') + ".csv";
    const QList<ScannedFile> sources = {named("data.csv"),  named("map.geojson"), named("Data.json"),
                                        named("data_2.csv"), named(longName),     named(QString(45, 'x') + ".tsv"),
                                        named("a.pdf")};
    QStringList keys;
    for (const DataFile& f : dataFiles(sources))
        keys << f.key;
    // The map and the PDF get no key. Data.json finds DATA taken and becomes DATA_2, so data_2.csv
    // finds that taken in turn and becomes DATA_2_2. Keys are cut to 40 characters, and the suffix
    // counts: the second long name keeps 38 and adds _2.
    EXPECT_EQ(keys, (QStringList{"DATA", "DATA_2", "DATA_2_2", QString(40, 'X'), QString(38, 'X') + "_2"}));

    QStringList others;
    for (int i = 1; i <= 12; ++i)
        others << QString("doc%1.pdf").arg(i);
    QList<ScannedFile> many = {named("a.csv")};
    for (const QString& name : others)
        many << named(name);
    // With an empty command the one data file is listed without columns. Of the twelve documents
    // the closing line names the first ten and says nothing of the other two.
    const QString block = schemaBlock(many, {QString(), 1000});
    EXPECT_TRUE(block.endsWith("\n(Non-tabular sources \u2014 the writing stage reads these itself: "
                               + others.mid(0, 10).join(", ") + ")\n"))
        << block.toStdString();
}
