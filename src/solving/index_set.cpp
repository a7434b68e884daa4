/*
 * Finds index files in the given folders, loads the usable ones and keeps them until the set is
 * destroyed. Files that fail are noted as problems and logged rather than thrown, so a set may end
 * up empty, and callers can test for that and show missing_text. The range of quad sizes over all
 * loaded files is gathered along the way.
 */
#include "solving/index_set.h"

#include "core/log.h"
#include "solving/loaded_indexes.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace nightloom::solving {

namespace {

// Compared in lower case, so "A.FITS" counts too. The lambda takes unsigned char because tolower
// is undefined for negative values.
bool has_fits_extension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".fits" || extension == ".fit";
}

// A folder that is missing or cannot be opened yields an empty list. An error on a single entry
// does not end the loop, since increment sets the code anew before it is tested. Sorting makes the
// load order independent of the directory's own.
std::vector<std::filesystem::path> index_candidates(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->is_regular_file(error) && has_fits_extension(entry->path())) files.push_back(entry->path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// A variable that is set but empty counts as unset; with neither usable, the system folder stands
// alone.
std::vector<std::filesystem::path> default_index_folders() {
    std::filesystem::path user;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        user = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        user = std::filesystem::path(home) / ".local" / "share";
    std::vector<std::filesystem::path> folders{SYSTEM_INDEX_FOLDER};
    if (!user.empty()) folders.push_back(user / "nightloom" / "astrometry");
    return folders;
}

IndexSet::IndexSet(const std::vector<std::filesystem::path>& folders)
    : _folders(folders), _loaded(std::make_unique<Loaded>()) {
    // Comes before the first index call, so that the library's messages about bad files already go
    // to the debug log.
    route_library_log();
    const auto logger = get_logger("nightloom.solving");
    // Infinity lets the first loaded file set the minimum; an empty set goes back to 0 below.
    _smallest_quad = std::numeric_limits<double>::infinity();
    for (const auto& folder : folders)
        for (const auto& file : index_candidates(folder)) {
            // The metadata check reads every part's header and size first, so a file cut short
            // or some other FITS file is refused before anything is mapped.
            index_t metadata{};
            if (index_get_meta(file.c_str(), &metadata) != 0) {
                _problems.push_back(file.string() + " is not a usable index file (cut short, or not an astrometric index)");
                continue;
            }
            // Releases what the check opened; the structure itself is on the stack, and the file
            // is then loaded afresh.
            index_close(&metadata);
            index_t* index = index_load(file.c_str(), 0, nullptr);
            if (!index) {
                _problems.push_back(file.string() + " could not be loaded as an index file");
                continue;
            }
            _loaded->indexes.push_back(index);
            _smallest_quad = std::min(_smallest_quad, index->index_scale_lower);
            _largest_quad = std::max(_largest_quad, index->index_scale_upper);
        }
    if (empty()) _smallest_quad = 0;
    for (const auto& problem : _problems) logger->warn("{}", problem);
    // The sizes are kept in arcseconds and shown in arcminutes: 120 prints as 2.0'.
    logger->info("{} index files loaded, quads of {:.1f}' to {:.1f}'", size(), _smallest_quad / 60,
                 _largest_quad / 60);
}

// Loaded holds plain pointers, so the indexes are freed here, and none obtained from densest() may
// outlive the set.
IndexSet::~IndexSet() {
    for (index_t* index : _loaded->indexes) index_free(index);
}

bool IndexSet::empty() const { return _loaded->indexes.empty(); }

std::size_t IndexSet::size() const { return _loaded->indexes.size(); }

std::string IndexSet::missing_text() const {
    std::string folders;
    for (const auto& folder : _folders) folders += (folders.empty() ? "" : ", ") + folder.string();
    return "No astrometric index files in " + (folders.empty() ? std::string("any folder") : folders) +
           ": install " + INDEX_PACKAGES + ", or put index files into one of these folders";
}

// The first of several equally large indexes wins; an empty set gives null, which callers must
// test.
index_t* IndexSet::Loaded::densest() const {
    const auto most = std::max_element(indexes.begin(), indexes.end(),
                                       [](const index_t* a, const index_t* b) { return a->nstars < b->nstars; });
    return most == indexes.end() ? nullptr : *most;
}

}  // namespace nightloom::solving
