#pragma once
// libtiff reading a whole file held in memory, its messages kept instead of printed: the first
// error tells why a directory or a strip could not be read.

#include <QByteArray>
#include <QString>

#include <tiffio.h>

#include <memory>

namespace nightloom {

struct TiffMemoryFile {
    const QByteArray& bytes;
    toff_t position = 0;
    QString first_error;
};

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Nothing when libtiff cannot even read the first directory (file.first_error may tell why).
TiffHandle open_tiff_in_memory(TiffMemoryFile& file);

}  // namespace nightloom
