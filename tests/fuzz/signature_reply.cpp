// What the signature pads' side sends the program: the signature service's
// replies (the return code and the Base64 picture) and the framed messages
// of the pad and document-camera programs on the print dialog's socket.
#include "devices/CopyData.h"
#include "net/SignatureService.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ServiceReply reply = ParseServiceReply(text);
    for (CaptureKind kind :
         {CaptureKind::Signature, CaptureKind::Closing, CaptureKind::Fingerprint})
        (void)JudgeOpenReply(reply, kind);
    (void)DecodeServicePng(reply.image);
    (void)DecodeServicePng(text);
    QByteArray stream(text.data(), qsizetype(text.size()));
    bool broken = false;
    while (TakeCopyData(stream, &broken)) {
    }
    return 0;
}
