// The message box functions: prefixes, icons and the answers of question().

#include "modal_answerer.h"

#include "ui/dialogs/message_boxes.h"

#include <gtest/gtest.h>

using namespace nightloom;

// Opens each kind of box for real and looks at what ModalAnswerer recorded. Every call blocks
// until the answerer's key closes the box, so the boxes are recorded in the order of the calls and
// the checks can go by index.
TEST(MessageBoxes, TitlesArePrefixedAndIconsMatchTheKind) {
    ModalAnswerer answerer;
    error_box(QStringLiteral("Wrong value"), QStringLiteral("text 1"));
    warning_box(QStringLiteral("Careful"), QStringLiteral("text 2"));
    message_box(QStringLiteral("Plain"), QStringLiteral("text 3"));

    ASSERT_EQ(answerer.boxes.size(), 3u);
    EXPECT_EQ(answerer.boxes[0].title.toStdString(), "Error : Wrong value");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), "text 1");
    EXPECT_EQ(answerer.boxes[1].title.toStdString(), "Warning : Careful");
    EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.boxes[2].title.toStdString(), "Plain");
    EXPECT_EQ(answerer.boxes[2].icon, QMessageBox::Information);
}

TEST(MessageBoxes, QuestionAnswersYesOnlyWhenYesIsChosen) {
    struct Case {
        bool default_yes;
        Qt::Key key;
        bool expected;
    };
    // Enter takes the default button, so its answer follows default_yes. Escape answers no even
    // where yes is the default.
    for (const Case& c :
         {Case{true, Qt::Key_Enter, true}, Case{false, Qt::Key_Enter, false}, Case{true, Qt::Key_Escape, false}}) {
        SCOPED_TRACE(testing::Message() << "default_yes " << c.default_yes << " key " << c.key);
        // The key is fixed at construction, so each case needs an answerer of its own, which also
        // starts with an empty list of boxes.
        ModalAnswerer answerer(c.key);
        EXPECT_EQ(question(QStringLiteral("Stop ?"), QStringLiteral("Really ?"), c.default_yes), c.expected);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Question);
    }
}
