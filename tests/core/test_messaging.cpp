/*
 * Dispatches messages at three levels through the shared MESSAGE_HUB and checks the text its
 * signal carries, then checks the filling of {} placeholders on its own. The spy has to be
 * connected before the first dispatch, as it records only what is emitted afterwards.
 */
#include "core/messaging.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nightloom;

TEST(MessageHub, LineLayoutPerLevel) {
    QSignalSpy spy(&MESSAGE_HUB, &MessageHub::message_signal);
    MESSAGE_HUB.dispatch_info("nightloom.test", "Session stopped");
    MESSAGE_HUB.dispatch_warning("nightloom.test", "Could not stack image {} : {}. Image is DISCARDED",
                                 {QStringLiteral("/a.fits"), QStringLiteral("no stars")});
    MESSAGE_HUB.dispatch_error("nightloom.test", "Session start error: {}", {});
    ASSERT_EQ(spy.count(), 3);
    const QString info = spy.at(0).at(0).toString();
    const QString warning = spy.at(1).at(0).toString();
    const QString error = spy.at(2).at(0).toString();
    // Only the end of the line is compared; the level is padded to eight characters, so the colons
    // line up.
    EXPECT_TRUE(info.endsWith(QStringLiteral(" INFO    : Session stopped"))) << info.toStdString();
    EXPECT_TRUE(
        warning.endsWith(QStringLiteral(" WARNING : Could not stack image /a.fits : no stars. Image is DISCARDED")));
    // Without values the placeholders stay as they are.
    EXPECT_TRUE(error.endsWith(QStringLiteral(" ERROR   : Session start error: {}")));
}

TEST(FillPlaceholders, FillsInOrderAndLeavesSurplusPlaceholders) {
    EXPECT_EQ(fill_placeholders(QStringLiteral("{} of {}"), {QStringLiteral("1"), QStringLiteral("2")}),
              QStringLiteral("1 of 2"));
    // The single value is itself "{}": it fills the first place and the second stays open, so the
    // result equals the template.
    EXPECT_EQ(fill_placeholders(QStringLiteral("{} of {}"), {QStringLiteral("{}")}), QStringLiteral("{} of {}"));
    EXPECT_EQ(fill_placeholders(QStringLiteral("none"), {QStringLiteral("x")}), QStringLiteral("none"));
}
