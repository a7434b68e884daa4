/*
 * Reads this process's memory figures from the kernel.
 */
#include "cli/common/process_memory.h"

#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

namespace nightloom::cli {

long current_rss_mb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    // The second field counts resident pages: 25600 pages of 4096 bytes give 100 MB.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * ::sysconf(_SC_PAGESIZE) / (1024 * 1024) : 0;
}

long peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes.
    return usage.ru_maxrss / 1024;
}

}  // namespace nightloom::cli
