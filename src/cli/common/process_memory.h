#pragma once
// This process's memory, for the benchmarks.

namespace nightloom::cli {

// Resident memory now, in MB; 0 where the system does not tell.
long current_rss_mb();
// The highest resident memory so far, in MB.
long peak_rss_mb();

}  // namespace nightloom::cli
