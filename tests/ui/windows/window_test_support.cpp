#include "window_test_support.h"

#include "model/live_data.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace nightloom;

void write_settings(const QString& home, const QString& lines) {
    QFile file(QDir(home).filePath(QStringLiteral(".nightloom.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((QStringLiteral("[main]\n") + lines).toUtf8());
}

void clear_live_data() {
    DYNAMIC_DATA.has_new_warnings = false;
    DYNAMIC_DATA.stack_size = 0;
    DYNAMIC_DATA.total_exposure_time = 0;
    DYNAMIC_DATA.last_timing = 0;
    DYNAMIC_DATA.post_processor_result = nullptr;
    DYNAMIC_DATA.set_post_processor_result_qimage(nullptr);
    DYNAMIC_DATA.set_histogram_container(nullptr);
    DYNAMIC_DATA.frame_log.clear();
    DYNAMIC_DATA.set_last_frame_qimage(nullptr);
}
