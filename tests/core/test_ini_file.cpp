/*
 * Parses short configuration texts into an IniDocument, reads values back through section and
 * find, and compares what to_bytes writes with the bytes that went in. Sections handed out by a
 * document are part of it: a set on one shows up in the next to_bytes. Text that cannot be read as
 * sections of keys ends in an IniParseError instead of a partial document.
 */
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
    // The key is written Scan_Folder_Path but looked up in lower case, and the two blanks after
    // the value are gone.
    EXPECT_EQ(*main->find(QStringLiteral("scan_folder_path")), QStringLiteral("/data/scan"));
    EXPECT_EQ(*main->find(QStringLiteral("lang")), QStringLiteral("fr"));
    // A continuation line loses its indentation and joins the value after a line break.
    EXPECT_EQ(*main->find(QStringLiteral("note")), QStringLiteral("first\nsecond"));
}

TEST(IniFile, WritesBackTheTextReadWithOnlyChangedAndAddedValuesRewritten) {
    // The text mixes CRLF with LF, has trailing blanks and a Latin-1 byte, and lacks a final
    // newline, so any tidying on the way through would show.
    const QByteArray text(
        "# my telescope notes\r\n[main]\nScan_Folder_Path = /data/scan  \n; caf\xe9 \nlang: fr\n"
        "note = first\n  second\nmy_own_key = kept\n\n# end of main\n[other]\nkept = yes");
    auto document = IniDocument::parse(text, QStringLiteral("test.cfg"));
    EXPECT_EQ(document.to_bytes(), text);  // byte for byte, comments in any encoding included

    IniSection* main = document.section(QStringLiteral("main"));
    // Setting a value rewrites its line in the "key = value" form, so "lang: fr" loses its colon
    // and becomes "lang = ru".
    main->set(QStringLiteral("lang"), QStringLiteral("ru"));
    // The second line of the value is written after a tab, which makes it a continuation when read
    // again.
    main->set(QStringLiteral("note"), QStringLiteral("one\ntwo"));
    // A new key goes right after the section's last key, ahead of the blank line and the "# end of
    // main" comment.
    main->set(QStringLiteral("profile"), QStringLiteral("1"));
    // The text ended without a newline, so one has to be written after "kept = yes" before the new
    // header can follow.
    document.add_section(QStringLiteral("new")).set(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(document.to_bytes(),
              QByteArray("# my telescope notes\r\n[main]\nScan_Folder_Path = /data/scan  \n; caf\xe9 \nlang = ru\n"
                         "note = one\n\ttwo\nmy_own_key = kept\nprofile = 1\n\n# end of main\n[other]\nkept = yes\n"
                         "[new]\na = b\n\n"));

    IniDocument fresh;
    fresh.add_section(QStringLiteral("main")).set(QStringLiteral("lang"), QStringLiteral("fr"));
    EXPECT_EQ(fresh.to_bytes(), QByteArray("[main]\nlang = fr\n\n"));
}

TEST(IniFile, ReadsAHundredThousandKeysAndWritesThemBack) {
    // Reading once took time in the square of the number of keys: minutes for this file.
    QByteArray text("[main]\n");
    for (int i = 0; i < 100000; ++i) text += "key_" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    const auto document = IniDocument::parse(text, QStringLiteral("big.cfg"));
    // Values equal their key's number, so finding 99999 shows the reading got to the last line.
    EXPECT_EQ(*document.section(QStringLiteral("main"))->find(QStringLiteral("key_99999")), QStringLiteral("99999"));
    EXPECT_EQ(document.to_bytes(), text);
}

TEST(IniFile, RefusesMalformedText) {
    const char* bad[] = {
        "lang = fr\n[main]\n",  // text before the first header
        "[main]\nthis line has no separator\n",
        "[main]\nlang = fr\nLANG = ru\n",  // a key twice in one section
        "[main]\n[main]\n",                // a section twice
    };
    for (const char* text : bad)
        EXPECT_THROW(IniDocument::parse(QString::fromLatin1(text), QStringLiteral("bad.cfg")), IniParseError) << text;
}

TEST(IniFile, AcceptsIndentedKeysAndHeadersAsCommonReadersDo) {
    // Indentation is judged against the key's own: "continued" at four blanks is deeper than lang
    // at two and extends it, while profile at two starts a new key.
    const auto document = IniDocument::parse(QStringLiteral("  [main]\n  lang = fr\n    continued\n  profile = 1\n"
                                                            "\t[other]\n\tkept = yes\n"),
                                             QStringLiteral("test.cfg"));
    const IniSection* main = document.section(QStringLiteral("main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(*main->find(QStringLiteral("lang")), QStringLiteral("fr\ncontinued"));
    EXPECT_EQ(*main->find(QStringLiteral("profile")), QStringLiteral("1"));
    ASSERT_NE(document.section(QStringLiteral("other")), nullptr);
    EXPECT_EQ(*document.section(QStringLiteral("other"))->find(QStringLiteral("kept")), QStringLiteral("yes"));
}

TEST(IniFile, BytesThatAreNotUtf8AreReportedWithTheirKey) {
    // A Latin-1 "é" in a path, on the key's line and on a continuation line.
    const QByteArray cases[] = {"[main]\nscan_folder_path = /data/\xe9t\xe9\n",
                                "[main]\nscan_folder_path = /data\n  /\xe9t\xe9\n"};
    for (const QByteArray& bytes : cases) {
        try {
            IniDocument::parse(bytes, QStringLiteral("test.cfg"));
            // FAIL leaves the test at once, so the second case runs only if the first was refused.
            FAIL() << bytes.constData();
        } catch (const IniParseError& error) {
            // In the second case the bad byte stands on the continuation line, yet the message
            // must still name the key that line belongs to.
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("'scan_folder_path'"))) << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("UTF-8"))) << error.what();
        }
    }
    // Comments may hold anything.
    EXPECT_NO_THROW(IniDocument::parse(QByteArray("# caf\xe9\n[main]\n"), QStringLiteral("test.cfg")));
}
