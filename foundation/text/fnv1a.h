// FNV-1a, 64 bits (offset basis 0xcbf29ce484222325, prime 0x100000001b3), over bytes taken
// as unsigned. One function for every user: the discovery files of the daemon and its
// clients are named by it (foundation/ipc/ipc_names.h), and the daemon's table sums its rows
// and checks an earlier daemon's table file and journal with it.
#pragma once

#include <cstdint>
#include <string_view>

uint64_t Fnv1a64(std::string_view bytes);
