// The ID-number rules on whatever the officer types or a card sends: sex,
// birth date, age and the message, written into a transcript's fields.
#include "devices/IdNumberRules.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const IdNumberFill fill = InterpretIdNumber(typed, QDate(2026, 6, 15));
    TranscriptRecord record;
    fill.applyTo(record);
    return 0;
}
