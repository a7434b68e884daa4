#include "core/json_text.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace nightloom;

TEST(JsonTextTest, WritesMembersInOrderWithTheBlanksBrowsersExpect) {
    // The text is compared character for character, so one blank too many fails the case.
    struct Case {
        JsonMembers members;
        const char* text;
    };
    const Case cases[] = {
        {{{"type", "new_image"}}, R"({"type": "new_image"})"},
        {{{"STACK_SIZE", 12}, {"EXPO", "0:06:00"}}, R"({"STACK_SIZE": 12, "EXPO": "0:06:00"})"},
        {{{"a", 1.5}, {"b", true}, {"c", QJsonValue()}}, R"({"a": 1.5, "b": true, "c": null})"},
        {{{"q", "say \"hi\"\\\n"}}, R"({"q": "say \"hi\"\\\n"})"},
        {{{"name", QString::fromUtf8("Caf\xc3\xa9")}}, R"({"name": "Caf\u00e9"})"},
        {{}, "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_object_text(c.members).toStdString(), c.text);
    // Nested lists take the same blanks, and an empty one stays [].
    EXPECT_EQ(json_object_text({{"list", QJsonArray{1, 2.5, QStringLiteral("a")}}, {"empty", QJsonArray()}}),
              QStringLiteral(R"({"list": [1, 2.5, "a"], "empty": []})"));
}
