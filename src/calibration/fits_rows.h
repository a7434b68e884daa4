#pragma once
// Rows of a FITS image read as 32-bit floats in physical units (BZERO and BSCALE applied), a
// few at a time: a master is combined from strips of many frames without holding any whole.

#include <QString>

#include <cstdint>
#include <memory>

namespace nightloom {

class FitsRows {
public:
    // Opens the image of path; throws CalibrationError naming the file.
    explicit FitsRows(const QString& path);
    ~FitsRows();
    FitsRows(const FitsRows&) = delete;
    FitsRows& operator=(const FitsRows&) = delete;

    // Rows first_row .. first_row + rows - 1 counted over all planes one after the other
    // (planes * height rows of width values), into out.
    void read(std::int64_t first_row, std::int64_t rows, std::int64_t width, float* out);

private:
    struct Handle;
    std::unique_ptr<Handle> _handle;
    QString _path;
};

}  // namespace nightloom
