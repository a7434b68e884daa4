/*
 * Gathers reports from a scanner's signal or a tree watcher's callbacks into two lists, which test
 * threads read back as copies. The three entry points funnel into one locked append that wakes
 * waiting readers. The file helpers below create the disk changes that set off those reports.
 */
#include "scan_recorder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using nightloom::FileSystemEvent;

// A direct connection runs the lambda on the emitting thread, so no event loop is needed. The
// connection's context is the scanner, not this recorder: the recorder must outlive the last
// emission.
void ScanRecorder::listen_to(nightloom::InputScanner& scanner) {
    QObject::connect(
        &scanner, &nightloom::InputScanner::new_image_path_signal, &scanner,
        [this](const QString& path) { _record(path, QStringLiteral("signal ") + path); }, Qt::DirectConnection);
}

void ScanRecorder::on_created(const FileSystemEvent& event) {
    _record(event.src_path, QStringLiteral("created ") + event.src_path);
}

void ScanRecorder::on_moved(const FileSystemEvent& event) {
    // The two-argument arg() fills both places in one pass, so a "%1" inside a path stays as it
    // is.
    _record(event.dest_path, QStringLiteral("moved %1 -> %2").arg(event.src_path, event.dest_path));
}

// Both lists grow under one lock, so equal indexes describe the same report.
void ScanRecorder::_record(const QString& path, const QString& event_text) {
    {
        const std::lock_guard lock(_mutex);
        _paths << path;
        _events << event_text;
    }
    _arrived.notify_all();
}

QStringList ScanRecorder::wait_for(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    // The condition is also checked before sleeping, so reports that came earlier count.
    _arrived.wait_for(lock, timeout, [&] { return _paths.size() >= count; });
    return _paths;
}

QStringList ScanRecorder::settled(std::chrono::milliseconds quiet) {
    std::this_thread::sleep_for(quiet);
    const std::lock_guard lock(_mutex);
    return _paths;
}

QStringList ScanRecorder::events() const {
    const std::lock_guard lock(_mutex);
    return _events;
}

// A failed assertion leaves only this helper; the calling test runs on.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

void make_folder(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }

void rename_path(const QString& from, const QString& to) {
    ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
        << from.toStdString() << " -> " << to.toStdString();
}
