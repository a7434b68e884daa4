/*
 * Checks how INI text is parsed into sections and keys, looked up, written back and refused. Text
 * or raw bytes go through IniDocument::parse together with a file name; values are then reached
 * through section() and find(), and to_text() gives the normalized form. Malformed input ends in
 * an IniParseError and yields no document.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>

using namespace nightloom;

// Writing back normalizes: comments vanish, keys are in lower case and "lang: fr" becomes "lang =
// fr". The continuation line is joined with a newline in memory and written with a leading tab, so
// that it would again read as a continuation.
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
    // The third case is a duplicate only because keys are case folded before they are compared.
    for (const char* text : bad)
        EXPECT_THROW(IniDocument::parse(QString::fromLatin1(text), QStringLiteral("bad.cfg")), IniParseError) << text;
}

// Indentation is judged relative to the key above. "continued" has four spaces against two for
// lang, so it extends that value; profile has the same two as lang and starts a new key.
TEST(IniFile, AcceptsIndentedKeysAndHeadersAsCommonReadersDo) {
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
    // Byte 0xE9 opens a three-byte sequence in UTF-8, so the "t" or newline after it makes the
    // text invalid. In the second case the bad byte is on the continuation line, yet the error
    // must still name the key that the line belongs to.
    for (const QByteArray& bytes : cases) {
        try {
            // Raw bytes are passed, not a QString, because decoding beforehand would hide the
            // invalid bytes from the parser.
            IniDocument::parse(bytes, QStringLiteral("test.cfg"));
            FAIL() << bytes.constData();
        } catch (const IniParseError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("'scan_folder_path'"))) << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("UTF-8"))) << error.what();
        }
    }
    // Comments may hold anything.
    EXPECT_NO_THROW(IniDocument::parse(QByteArray("# caf\xe9\n[main]\n"), QStringLiteral("test.cfg")));
}
