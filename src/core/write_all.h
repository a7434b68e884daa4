#pragma once

#include <cstddef>

namespace nightloom {

// Writes every byte to an open file descriptor, carrying on after interrupted and partial
// writes; gives 0, or the system's error number of the write that failed.
int write_all(int descriptor, const void* data, std::size_t size);

}  // namespace nightloom
