// A law file as the law lookup reads it: RTF (or plain UTF-8) to text, then
// the article passages around a search text.
#include "text/RtfReader.h"
#include "transcript/LawSearch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text = rtf::ToPlainText(file);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    law::CollectPassages(text, QStringLiteral("第五条"));
    return 0;
}
