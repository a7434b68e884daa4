/*
 * Writes the settings file into a test's home folder, replacing whatever the file held before.
 */
#include "window_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

void write_settings(const QString& home, const QString& lines) {
    QFile file(QDir(home).filePath(QStringLiteral(".nightloom.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((QStringLiteral("[main]\n") + lines).toUtf8());
}
