#pragma once
// Collects what a scanner or a tree watcher reports, from whatever thread it reports on,
// and a scratch scan folder to make files in.

#include "scanner/file_system_event.h"
#include "scanner/input_scanner.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

// Readable failure messages for paths.
inline void PrintTo(const QString& text, std::ostream* stream) { *stream << '"' << text.toStdString() << '"'; }

class ScanRecorder : public nightloom::FileSystemEventHandler {
public:
    void listen_to(nightloom::InputScanner& scanner);

    void on_created(const nightloom::FileSystemEvent& event) override;
    void on_moved(const nightloom::FileSystemEvent& event) override;

    // Waits until at least count reports arrived; gives every report so far either way.
    QStringList wait_for(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits long enough for any late or duplicate report to show up, then gives them all.
    QStringList settled(std::chrono::milliseconds quiet = std::chrono::milliseconds(400));
    QStringList events() const;  // "created PATH" / "moved OLD -> NEW"

private:
    void _record(const QString& path, const QString& event_text);

    mutable std::mutex _mutex;
    std::condition_variable _arrived;
    QStringList _paths;
    QStringList _events;
};

// Makes a file (with some bytes) or a folder below root; relative paths.
void write_file(const QString& path, const QByteArray& content = "frame");
void make_folder(const QString& path);
void rename_path(const QString& from, const QString& to);
