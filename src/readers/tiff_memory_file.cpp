/*
 * Lets libtiff read a byte array as if it were a file, through callbacks that receive the
 * TiffMemoryFile as their handle. Reads and seeks share its position, and the error callback
 * writes first_error. The struct and the bytes it refers to must stay in place until the returned
 * handle is closed, since libtiff keeps the struct's address.
 */
#include "tiff_memory_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace nightloom {

namespace {
tmsize_t memory_read(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<TiffMemoryFile*>(handle);
    const auto total = static_cast<toff_t>(file->bytes.size());
    // With 100 bytes and the position at 90, a request for 20 gives 10; at or past the end it
    // gives 0.
    const tmsize_t count =
        file->position >= total ? 0 : static_cast<tmsize_t>(std::min<toff_t>(size, total - file->position));
    if (count > 0) std::memcpy(buffer, file->bytes.constData() + file->position, static_cast<std::size_t>(count));
    file->position += static_cast<toff_t>(count);
    return count;
}
tmsize_t memory_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t memory_seek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<TiffMemoryFile*>(handle);
    // The offset is unsigned, so a step backwards arrives as a huge number and the addition wraps
    // round to the right place.
    if (whence == SEEK_CUR) offset += file->position;
    if (whence == SEEK_END) offset += static_cast<toff_t>(file->bytes.size());
    return file->position = offset;
}
int memory_close(thandle_t) { return 0; }
toff_t memory_size(thandle_t handle) { return static_cast<toff_t>(static_cast<TiffMemoryFile*>(handle)->bytes.size()); }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}
int keep_error(TIFF*, void* handle, const char*, const char* format, va_list arguments) {
    auto* file = static_cast<TiffMemoryFile*>(handle);
    // Later messages are dropped until the caller clears the field, so the text names the first
    // cause.
    if (file->first_error.isEmpty()) file->first_error = QString::vasprintf(format, arguments);
    // Nonzero tells libtiff the message is dealt with, which keeps it from the global handler that
    // prints.
    return 1;
}
int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
}  // namespace

TiffHandle open_tiff_in_memory(TiffMemoryFile& file) {
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                   &TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_warning, &file);
    return TiffHandle(TIFFClientOpenExt("frame", "rm", &file, memory_read, memory_write, memory_seek, memory_close,
                                        memory_size, no_map, no_unmap, options.get()));
}

}  // namespace nightloom
