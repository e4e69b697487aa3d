// The flag bits of an asset record as the client reads them (the first and second of its
// four flag bytes). Most are the record's own state; the second byte's dependency bits are
// computed from other assets (daemon/assets/asset_dependencies.h) and never stored.
#pragma once

#include <cstdint>

enum AssetFlag : uint8_t {
    kFlagLocallyModified = 0x04,     // first byte
    kFlagInstalled = 0x08,           // first byte
    kFlagBuiltIn = 0x10,             // first byte
    kFlagFromService = 0x20,         // first byte
    kFlagOnService = 0x40,           // first byte
    kFlagArchived = 0x80,            // first byte
    kFlagOpenForEdit = 0x01,         // second byte
    kFlagFaulty = 0x02,              // second byte: the last validation failed
    kFlagMissingDependencies = 0x08, // second byte, computed
    kFlagFaultyDependencies = 0x10,  // second byte, computed; the daemon's own bit
};

// The bits of the second flag byte that are computed from other assets.
inline constexpr uint8_t kComputedFlags = kFlagMissingDependencies | kFlagFaultyDependencies;
