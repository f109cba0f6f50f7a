// The ID-card texts the editor receives: the JSON object the card reader's
// library decodes and the ";"-separated text of the card-reader program, in
// UTF-8 or GBK.
#include "devices/IdCard.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QDate today(2026, 6, 15);
    if (const auto card = ParseCardJson(bytes, today))
        (void)card->birthday();
    if (const auto card = ParseCardProgramText(CardText(bytes), today))
        (void)card->birthday();
    return 0;
}
