#pragma once
// Frames read as they are, or through the pre-process chain as the running profile of the
// settings builds it, for the commands that work on single files.

#include "model/image.h"
#include "workers/pipeline.h"

#include <QString>

namespace nightloom::cli {

// The standardised frame, or nothing with the reason in error: the failing stage and its
// error, or the last warning or error the chain sent to the user (an unreadable file).
ImagePtr pre_process_file(const QString& path, QString& error);
// The same through the given stages (those of a chosen running profile).
ImagePtr pre_process_file(const QString& path, const std::vector<ProcessorPtr>& stages, QString& error);

// The text of the last warning or error sent to the user while it lives, without its time
// and level, so that a tool can tell why the engine dropped an item.
class ProblemRecorder {
public:
    ProblemRecorder();
    ~ProblemRecorder();
    ProblemRecorder(const ProblemRecorder&) = delete;
    ProblemRecorder& operator=(const ProblemRecorder&) = delete;
    QString last;

private:
    QMetaObject::Connection _connection;
};

// The frame as the reader gives it, or nothing with the reader's error.
ImagePtr read_file(const QString& path, QString& error);

}  // namespace nightloom::cli
