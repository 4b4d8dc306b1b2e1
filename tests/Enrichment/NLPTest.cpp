// The entity recogniser and the sentence embedding of enrichment.
#include "Model/Enrichment/NLP.h"
#include "Platform/SentenceEmbedding.h"

#include <gtest/gtest.h>

TEST(Entities, MostFrequentNamesFirst)
{
    const QSet<QString> places = {"Oslo", "Lagos"};
    const QString text = "Oslo is cold in winter. We flew from Lagos to Oslo on Monday. Lagos was warm, "
                         "and Oslo was not.";
    EXPECT_EQ(NLP::entities(text, 1, places), QStringList{"Oslo"});
    EXPECT_EQ(NLP::entities(text, 5, places), (QStringList{"Oslo", "Lagos"}));
    EXPECT_TRUE(NLP::entities(text, 0, places).isEmpty());
    EXPECT_TRUE(NLP::entities(QString(), 3, places).isEmpty());
}

TEST(Entities, WhatCountsAsAName)
{
    struct Case {
        const char* what;
        QString text;
        QStringList names;
    };
    const QList<Case> cases = {
        {"multi-word organisation is one name",
         "The report was sent to Acme Widget Corporation yesterday. Acme Widget Corporation replied.",
         {"Acme Widget Corporation"}},
        {"joined by of", "She works at the Bank of England in town.", {"Bank of England"}},
        {"different capitals are different names", "we met Ada Lovelace and later ADA LOVELACE again",
         {"Ada Lovelace", "ADA LOVELACE"}},
        {"one letter is ignored", "the letter X was written by Q on the board", {}},
        {"sentence starters are not names", "However, nothing here. This is plain. Then it ends.", {}},
        {"a leading article is dropped", "we visited The Hague Academy last year", {"Hague Academy"}},
        {"commas split names", "invited Berlin, Paris and Rome", {"Berlin", "Paris", "Rome"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NLP::entities(c.text, 6, {}), c.names) << c.what;

    // A capitalised word that only starts a sentence counts when it is a known place.
    EXPECT_EQ(NLP::entities("Lagos is large. It is busy.", 6, {"Lagos"}), QStringList{"Lagos"});
    EXPECT_TRUE(NLP::entities("Lagos is large. It is busy.", 6, {}).isEmpty());
}

TEST(Entities, OnlyTheFirst6000CharactersAreRead)
{
    const QString filler = QString("word ").repeated(1300); // 6500 characters
    EXPECT_TRUE(NLP::entities(filler + "then Margaret Hamilton wrote code", 3, {}).isEmpty());
    EXPECT_EQ(NLP::entities("then Margaret Hamilton wrote code " + filler, 3, {}), QStringList{"Margaret Hamilton"});
}

TEST(Embed, FirstThousandCharactersDecideTheVector)
{
    if (!SentenceEmbedding::shared().isInstalled())
        GTEST_SKIP() << "wordnet-base is not installed";
    QString text;
    while (text.size() < 5000)
        text += "The quarterly budget of the marketing team grew again. ";
    text.truncate(5000);
    const auto whole = NLP::embed(text);
    const auto prefix = NLP::embed(text.left(1000));
    ASSERT_TRUE(whole && prefix);
    EXPECT_EQ(whole->size(), size_t(SentenceEmbedding::kDimension));
    EXPECT_EQ(*whole, *prefix);
    EXPECT_EQ(NLP::embed(QString()), std::nullopt);
}
