#pragma once
// A master dark or flat as its stage reads it for every frame: the file is read again only
// when its path, or the file itself (identity, size, times), changed since the last read.
// Master files are as large as a frame; reading one again for every frame doubled the cost
// of calibration.

#include "model/image.h"

#include <QString>

#include <sys/stat.h>

namespace nightloom {

class MasterFile {
public:
    // The master at path, or nothing when it cannot be read (then tried again next time).
    // The image is shared between frames: callers only read it.
    ImagePtr read(const QString& path);

private:
    QString _path;
    struct stat _status {};
    ImagePtr _image;
};

}  // namespace nightloom
