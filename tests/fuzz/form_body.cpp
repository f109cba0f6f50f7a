// The record server's HTTP requests: the form body the program posts
// ("name=value&..." and a zero byte), as the server splits it.
#include "RecordServer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)ParseFormBody(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
