#include "Model/Guide/GuideModels.h"

QVariant HomeCardModel::data(const QModelIndex& index, int role) const
{
    const HomeCard* card = rowAt(index);
    if (!card)
        return {};
    switch (role) {
    case IconRole:
        return card->icon;
    case Qt::DisplayRole:
    case TitleRole:
        return card->title;
    case BlurbRole:
        return card->blurb;
    case ScreenRole:
        return card->screen;
    case LockedRole:
        return card->locked;
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeCardModel::roleNames() const
{
    return {{IconRole, "icon"}, {TitleRole, "title"}, {BlurbRole, "blurb"}, {ScreenRole, "screen"},
            {LockedRole, "locked"}};
}

void HomeCardModel::setCards(const QList<HomeCard>& cards)
{
    replaceRows(
        cards, [](const HomeCard& a, const HomeCard& b) { return a.title == b.title; }, std::equal_to<HomeCard>(),
        [this] { Q_EMIT countChanged(); });
}

namespace {
bool sameTopic(const GuideTopic& a, const GuideTopic& b)
{
    return a.title == b.title && a.blurb == b.blurb && a.what == b.what && a.how == b.how && a.tips == b.tips
           && a.icon == b.icon && a.tint == b.tint && a.screen == b.screen;
}
} // namespace

QVariant GuideTopicModel::data(const QModelIndex& index, int role) const
{
    const GuideTopic* topic = rowAt(index);
    if (!topic)
        return {};
    switch (role) {
    case IconRole:
        return topic->icon;
    case TintRole:
        return topic->tint;
    case Qt::DisplayRole:
    case TitleRole:
        return topic->title;
    case BlurbRole:
        return topic->blurb;
    case WhatRole:
        return topic->what;
    case HowRole:
        return topic->how;
    case TipsRole:
        return topic->tips;
    case ScreenRole:
        return topic->screen;
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideTopicModel::roleNames() const
{
    return {{IconRole, "icon"}, {TintRole, "tint"}, {TitleRole, "title"}, {BlurbRole, "blurb"},
            {WhatRole, "what"}, {HowRole, "how"},   {TipsRole, "tips"},   {ScreenRole, "screen"}};
}

void GuideTopicModel::setTopics(const QList<GuideTopic>& topics)
{
    replaceRows(
        topics, [](const GuideTopic& a, const GuideTopic& b) { return a.title == b.title; }, sameTopic,
        [this] { Q_EMIT countChanged(); });
}

QVariantMap GuideTopicModel::topicAt(int row) const
{
    QVariantMap m;
    if (row < 0 || row >= count())
        return m;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        m.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return m;
}
