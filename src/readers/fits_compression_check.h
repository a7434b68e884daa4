#pragma once
// Checks of a tile-compressed FITS image before cfitsio is asked to decompress it.

#include "fits_header_walk.h"

#include <fitsio.h>

#include <cstdint>

namespace nightloom {

// Before cfitsio moves to the unit, whose header is that of a tile-compressed image, in a file
// of file_size bytes. Throws ReadError when a compression keyword does not hold (tile and
// block sizes, axes, the tile count against the table's rows, each algorithm's own
// constraints), IncompleteFileError when the table or its heap run past the end of the file.
void check_compression_keywords(const HeaderUnit& unit, std::int64_t file_size);

// Once file sits at that unit: every tile lies inside the heap, and every HCOMPRESS stream
// decodes to the size of its tile. Throws ReadError.
void check_compressed_tiles(fitsfile* file, const HeaderUnit& unit);

}  // namespace nightloom
