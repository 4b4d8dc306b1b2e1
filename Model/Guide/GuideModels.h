// The home screen's feature cards and the guide's topics as list models for
// the views (a carousel page or a guide section per row).
#pragma once

#include "Model/Guide/GuideTopics.h"
#include "Model/Guide/HomeCards.h"
#include "Model/Models/RowListModel.h"

#include <QtQml/qqmlregistration.h>

class HomeCardModel : public RowListModel<HomeCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The feature cards belong to the home state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IconRole = Qt::UserRole + 1, TitleRole, BlurbRole, ScreenRole, LockedRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    void setCards(const QList<HomeCard>& cards);

Q_SIGNALS:
    void countChanged();
};

class GuideTopicModel : public RowListModel<GuideTopic> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The guide topics belong to the home state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IconRole = Qt::UserRole + 1, TintRole, TitleRole, BlurbRole, WhatRole, HowRole, TipsRole, ScreenRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    void setTopics(const QList<GuideTopic>& topics);
    // One topic as an object with the role names as keys; empty out of range.
    QVariantMap topicAt(int row) const;

Q_SIGNALS:
    void countChanged();
};
