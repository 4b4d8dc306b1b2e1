// Helpers of the quick-access tests: the shared item finder, and a catcher
// for files the desktop would have opened.
#pragma once

#include "tests/support/QuickItems.h"
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

// Catches what would go to the desktop's default application while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QStringList opened;
public slots:
    void open(const QUrl& url);
};

