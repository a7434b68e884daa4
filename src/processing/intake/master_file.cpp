/*
 * Keeps the last master image in memory and hands the same object out again until the path or the
 * state reported by stat differs.
 */
#include "master_file.h"

#include "readers/disk_image_reader.h"

#include <QFile>

namespace nightloom {

namespace {
bool same_file_state(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
}  // namespace

ImagePtr MasterFile::read(const QString& path) {
    // The state is taken before the read, so a file rewritten during the read no longer matches
    // and is read again next time.
    struct stat status {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &status) == 0;
    if (exists && _image && path == _path && same_file_state(status, _status)) return _image;
    _image = read_disk_image(path);
    _path = path;
    _status = status;
    return _image;
}

}  // namespace nightloom
