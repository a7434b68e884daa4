// Prints the file that Help would open for a program installed in PROGRAM_DIR:
//   guide_url_probe PROGRAM_DIR LANGUAGE [LINK]
// Exits 1 when the guide or the page is missing.
#include "ui/user_guide.h"

#include <QString>
#include <QTextStream>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QUrl url = nightloom::user_guide::page_url(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(),
                                                     QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
    if (url.isEmpty()) return 1;
    QTextStream(stdout) << url.toLocalFile() << '\n';
    return 0;
}
