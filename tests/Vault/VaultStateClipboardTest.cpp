// A copied password on the desktop clipboard: marked secret, and taken off
// only while it is still what the clipboard holds.
#include "Platform/Desktop/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

TEST(SecretClipboard, MarksTheSecretAndClearsOnlyItsOwnCopy)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    SecretClipboard::put("pw-one");
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "pw-one");
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), "secret");
    SecretClipboard::clear();
    EXPECT_TRUE(clipboard->text().isEmpty());

    // Something else was copied meanwhile: it stays.
    SecretClipboard::put("pw-two");
    clipboard->setText("the user's own text");
    SecretClipboard::clear();
    EXPECT_EQ(clipboard->text(), "the user's own text");
    // Clearing again later does nothing either.
    clipboard->setText("pw-two");
    SecretClipboard::clear();
    EXPECT_EQ(clipboard->text(), "pw-two");
    clipboard->clear();
}
