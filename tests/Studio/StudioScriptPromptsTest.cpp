// The script engine's texts to the model and the script it takes from a reply.
#include "Model/Studio/StudioScriptPrompts.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace StudioScriptEngine;

// The script is looked for in three steps. The first block opened with ```python in lower case
// wins, wherever it stands in the reply. Without one, the text between the first two fences is
// taken, with its language word still in front. If there are no two fences, the whole reply is
// used. The result is trimmed in each case.
TEST(StudioScriptPrompts, ExtractsTheScriptFromAReply)
{
    const struct {
        const char* name;
        QString reply;
        QString script;
    } cases[] = {
        {"python block", "Here you go:\n```python\nprint(1)\n```\nThanks", "print(1)"},
        {"python block after another block", "```sh\nls\n```\n```python\nx = 2\n```", "x = 2"},
        {"first of two python blocks", "```python\na = 1\n```\n```python\nb = 2\n```", "a = 1"},
        {"other language stays in", "```py\nprint(3)\n```", "py\nprint(3)"},
        {"bare fence", "```\nprint(4)\n```", "print(4)"},
        {"no fence at all", "  \n print(5)\n\n", "print(5)"},
        // The opener alone has no closing fence: the first fence is the
        // opener itself, no second one follows, so the whole reply stays.
        {"unclosed python block", "Sure:\n```python\nprint(6)\n", "Sure:\n```python\nprint(6)"},
        {"only the opener is lower case", "```Python\nprint(7)\n```", "Python\nprint(7)"},
        {"empty block", "```python\n```", ""},
    };
    // As an example, ```py is not the full opener, so the second step applies and returns py, a
    // line break and print(3). An empty python block gives an empty script; the reply around it is
    // not used instead.
    for (const auto& c : cases)
        EXPECT_EQ(extractPython(c.reply), c.script) << c.name;
}

TEST(StudioScriptPrompts, TheInstructionNamesThePackagesTheEnvironmentHas)
{
    const QString full = systemMessage();
    const QStringList lines = full.split('\n');
    // Lines are picked out by index below, so a wrong number of them has to end the test here.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], "HARD RULES");
    EXPECT_FALSE(full.endsWith('\n'));
    EXPECT_EQ(lines[0],
              "You are a senior data engineer inside \"Korvane Studio\", a branded-document builder on Linux. Given a "
              "document request and a catalog of local data files, write ONE self-contained Python 3 script that "
              "computes every number, table, and figure the document will need. Available packages: duckdb, pandas, "
              "h3, matplotlib, openpyxl, pyarrow. No network access.");
    EXPECT_EQ(lines[6], "- Prefer DuckDB SQL over pandas for joins/aggregation; never load a huge file fully   into "
                        "pandas.");
    EXPECT_EQ(lines[11], "- Be robust: create the output dir if needed, check that filters matched rows, and   fail "
                         "loudly with clear messages.");
    // The length of the whole text guards the rules that are not compared line by line: adding or
    // losing a character in one of them changes it.
    EXPECT_EQ(full.size(), 1499);

    // An environment without DuckDB is not told to use it.
    const QString narrow = systemMessage({"pandas", "matplotlib", "openpyxl"});
    // The list of packages is written in the order given. Leaving out duckdb also changes the rule
    // about joins.
    EXPECT_TRUE(narrow.contains("Available packages: pandas, matplotlib, openpyxl. No network access."));
    // Both spellings are checked, since the package list has the name in lower case and the rule
    // has it in capitals.
    EXPECT_FALSE(narrow.contains("DuckDB"));
    EXPECT_FALSE(narrow.contains("duckdb"));
    // The DuckDB rule is replaced and not dropped, so the number of lines stays at 12 and the
    // other rules keep their places.
    EXPECT_EQ(narrow.split('\n').size(), 12);
    EXPECT_EQ(narrow.split('\n')[6], "- Use pandas for joins/aggregation; read only the columns you need and never "
                                     "load a huge file fully into memory.");
}

TEST(StudioScriptPrompts, TheFirstRequestCarriesThePlanAndUpToSixColours)
{
    // Without a plan or colours their sections are missing altogether, headings included. The
    // message adds a line break of its own after the catalog, which shows as an empty line when
    // the catalog already ends with one.
    EXPECT_EQ(codegenMessage("Sales report", "AVAILABLE DATA FILES:\n", {}, {}),
              "DOCUMENT REQUEST:\nSales report\n\nAVAILABLE DATA FILES:\n\n"
              "\nThe KORVANE_DS_* variables hold the exact file path to read.\nWrite the script now.");
    // Eight colours are given and the first six are kept, in their order, because the figures are
    // to use them in that order.
    EXPECT_EQ(codegenMessage("Sales report", "CAT", {"Totals by region", "Monthly trend"},
                             {"#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8"}),
              "DOCUMENT REQUEST:\nSales report\n\nCAT\n"
              "\nAPPROACH the user was shown \u2014 compute what it needs:\n- Totals by region\n- Monthly trend\n"
              "\nBRAND COLORS for matplotlib figures (use in this order): #1, #2, #3, #4, #5, #6\n"
              "\nThe KORVANE_DS_* variables hold the exact file path to read.\nWrite the script now.");
}

TEST(StudioScriptPrompts, TheRetryCarriesTheReasonTheOutputTailAndTheScript)
{
    // The text after the script does not depend on the arguments. It begins with the line break
    // and the fence that close the script's block.
    const QString closing =
        "\n```\n\nDiagnose the root cause from the error output, then rewrite the ENTIRE script so it runs cleanly "
        "and writes at least one NON-EMPTY CSV into KORVANE_OUT. Fix the specific failure \u2014 do not merely "
        "reformat. Common causes: a wrong or misspelled column name (use the EXACT names listed above); a filter or "
        "join that matched zero rows; a missing package import; a Python or SQL syntax/type error. If the previous "
        "run produced no output at all, print row counts at each STEP so the next run is diagnosable. Return ONLY "
        "the corrected ```python block.";
    // The output ends with a line break and the message adds another, which gives the empty line
    // before the heading of the script.
    EXPECT_EQ(retryMessage("Req", "CAT\n", "The script exited with code 1.", "boom\nKeyError: 'x'\n", "print(1)"),
              "The previous script FAILED to deliver a usable result and must be fixed.\n\nORIGINAL REQUEST:\nReq\n\n"
              "CAT\n\nWHAT WENT WRONG:\nThe script exited with code 1.\n\nSCRIPT OUTPUT / ERROR (last lines):\n"
              "boom\nKeyError: 'x'\n\nTHE FAILING SCRIPT:\n```python\nprint(1)"
                  + closing);

    // Only the last 40 lines go back.
    QStringList many;
    for (int i = 1; i <= 55; ++i)
        many << QString("line %1").arg(i);
    const QString retry = retryMessage("R", "C", "why", many.join('\n') + '\n', "s");
    EXPECT_TRUE(retry.contains("(last lines):\nline 16\nline 17\n")) << retry.toStdString();
    EXPECT_FALSE(retry.contains("line 15\n"));
    EXPECT_TRUE(retry.contains("line 55\n\nTHE FAILING SCRIPT"));

    // Output that holds only line breaks is treated like none at all, so the model reads a clear
    // sentence and not an empty section.
    for (const QString& nothing : {QString(), QString("\n\n")})
        EXPECT_TRUE(retryMessage("R", "C", "why", nothing, "s")
                        .contains("(last lines):\n(no output was captured)\n\nTHE FAILING SCRIPT:"));
}
