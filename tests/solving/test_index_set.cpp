/*
 * Loads a folder holding one good index file among damaged, foreign and unrelated ones, and checks
 * that the good one is kept while each bad one is named in a problem line. It needs an installed
 * index file to copy from and skips itself without one.
 */
#include "solving/index_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace nightloom::solving {
namespace {

namespace fs = std::filesystem;

// The smallest of the installed Tycho-2 files.
const fs::path SMALL_INDEX = fs::path(SYSTEM_INDEX_FOLDER) / "index-tycho2-19.littleendian.fits";

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// One header block of a FITS image: a valid file, but no index.
std::string fits_image_header() {
    // Four cards padded to 80 characters make 320; blanks fill the rest of the 2880-byte block
    // that FITS prescribes.
    std::string block;
    for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                    8", "NAXIS   =                    0",
                             "END"})
        block += std::string(card).append(80 - std::string(card).size(), ' ');
    return block.append(2880 - block.size(), ' ');
}

TEST(IndexSet, SkipsFilesCutShortOrForeignAndNamesEach) {
    if (!fs::exists(SMALL_INDEX)) GTEST_SKIP() << SMALL_INDEX << " is not installed";
    const fs::path folder = fs::temp_directory_path() / "nightloom-bad-indexes";
    // Clears what an earlier, interrupted run may have left, since copy_file fails on an existing
    // target.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(SMALL_INDEX, folder / "cut.fits");
    // The first half stays intact, so the file begins like a proper index and ends too early.
    fs::resize_file(folder / "cut.fits", fs::file_size(SMALL_INDEX) / 2);
    write_file(folder / "image.fits", fits_image_header());
    write_file(folder / "text.fit", "not a FITS file at all\n");
    write_file(folder / "notes.txt", "ignored: not named as a FITS file\n");
    fs::copy_file(SMALL_INDEX, folder / "good.fits");

    const IndexSet set({folder, folder / "missing"});

    EXPECT_EQ(set.size(), 1u);
    // Three problems for three bad files: neither notes.txt nor the missing folder adds a line.
    ASSERT_EQ(set.problems().size(), 3u);
    for (const char* name : {"cut.fits", "image.fits", "text.fit"}) {
        const auto named = [name](const std::string& line) { return line.find(name) != std::string::npos; };
        EXPECT_TRUE(std::any_of(set.problems().begin(), set.problems().end(), named)) << name;
    }
    EXPECT_GT(set.largest_quad_arcsec(), set.smallest_quad_arcsec());
    fs::remove_all(folder);
}

}  // namespace
}  // namespace nightloom::solving
