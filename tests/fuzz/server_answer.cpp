// The record server's answers the program parses: the command check
// ("/jyx_command"), the heading template ("/pcgetjyxtype") and the letters
// ("/gaobook1", "/getgaobook").
#include "net/HeadingTemplateFetch.h"
#include "net/LetterRequests.h"
#include "net/ServerCommandCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    if (const auto command = ParseCommandAnswer(answer))
        (void)UpdateFileName(command->updateUrl);
    (void)ParseHeadingTemplateAnswer(answer);
    (void)ParseLetterAddress(answer);
    (void)ParseLetterText(answer);
    return 0;
}
