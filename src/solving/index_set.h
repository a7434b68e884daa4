#pragma once
// The astrometric index files a plate solve matches star quads against: found in a list of
// folders and loaded once, since loading maps hundreds of megabytes. Files that are cut short
// or are not index files at all are skipped with a note each; an empty set says which packages
// bring the files.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nightloom::solving {

// The Debian packages of the all-sky Tycho-2 series, for fields of about half a degree and wider.
inline constexpr const char* INDEX_PACKAGES =
    "astrometry-data-tycho2-07-littleendian, astrometry-data-tycho2-08-littleendian, "
    "astrometry-data-tycho2-09-littleendian and astrometry-data-tycho2-10-19-littleendian";

// Where the packages put them.
inline constexpr const char* SYSTEM_INDEX_FOLDER = "/usr/share/astrometry";

// The system folder, then the user's own for the deeper series that narrow fields need
// ($XDG_DATA_HOME/nightloom/astrometry, by default ~/.local/share/nightloom/astrometry).
std::vector<std::filesystem::path> default_index_folders();

class IndexSet {
public:
    // Loads every index file (*.fits, *.fit) directly inside each folder; folders that do not
    // exist are passed over.
    explicit IndexSet(const std::vector<std::filesystem::path>& folders);
    ~IndexSet();
    IndexSet(const IndexSet&) = delete;
    IndexSet& operator=(const IndexSet&) = delete;

    bool empty() const;
    std::size_t size() const;

    // One line per file that could not be used, naming it and why.
    const std::vector<std::string>& problems() const { return _problems; }

    // Why nothing can be solved: no index files in the folders, naming them and the packages.
    std::string missing_text() const;

    // The smallest and largest star quads of the set, in arcseconds: a field solves when its
    // diagonal is at least the smallest and a tenth of its narrow side at most the largest.
    double smallest_quad_arcsec() const { return _smallest_quad; }
    double largest_quad_arcsec() const { return _largest_quad; }

    // libastrometry's solver keeps state in the indexes it searches: one solve at a time.
    std::mutex& solving_lock() const { return _solving; }

    // libastrometry's own records of the files, for the solving code (solving/loaded_indexes.h).
    struct Loaded;
    const Loaded& loaded() const { return *_loaded; }

private:
    std::vector<std::filesystem::path> _folders;
    std::unique_ptr<Loaded> _loaded;
    std::vector<std::string> _problems;
    double _smallest_quad = 0;
    double _largest_quad = 0;
    mutable std::mutex _solving;
};

}  // namespace nightloom::solving
