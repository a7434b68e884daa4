#include "core/ini_file.h"

#include <gtest/gtest.h>

using namespace nightloom;

TEST(IniFile, ReadsKeysCaseFoldedValuesStrippedCommentsAndContinuations) {
    const auto document = IniDocument::parse(QStringLiteral("# comment\n[main]\nScan_Folder_Path = /data/scan  \n"
                                                            "; other comment\nlang: fr\nnote = first\n  second\n\n"
                                                            "[other]\nkept = yes\n"),
                                             QStringLiteral("test.cfg"));
    const IniSection* main = document.section(QStringLiteral("main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(*main->find(QStringLiteral("scan_folder_path")), QStringLiteral("/data/scan"));
    EXPECT_EQ(*main->find(QStringLiteral("lang")), QStringLiteral("fr"));
    EXPECT_EQ(*main->find(QStringLiteral("note")), QStringLiteral("first\nsecond"));
    EXPECT_EQ(document.to_text(), QStringLiteral("[main]\nscan_folder_path = /data/scan\nlang = fr\n"
                                                 "note = first\n\tsecond\n\n[other]\nkept = yes\n\n"));
}

TEST(IniFile, RefusesMalformedText) {
    const char* bad[] = {
        "lang = fr\n[main]\n",              // text before the first header
        "[main]\nthis line has no separator\n",
        "[main]\nlang = fr\nLANG = ru\n",   // a key twice in one section
        "[main]\n[main]\n",                 // a section twice
    };
    for (const char* text : bad)
        EXPECT_THROW(IniDocument::parse(QString::fromLatin1(text), QStringLiteral("bad.cfg")), IniParseError) << text;
}
