// The record server's file port: the header line "account_timestamp_digest"
// a client sends first, as the server checks it.
#include "ServerTokens.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    // A fixed "now": 2026-01-02 03:04:05 UTC, within the seeds' window.
    (void)CheckFileHeader(line, 1767323045, 300);
    return 0;
}
