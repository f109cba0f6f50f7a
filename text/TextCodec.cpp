#include "text/TextCodec.h"

#include <openssl/evp.h>

#include <array>
#include <bit>
#include <cstdint>
#include <iconv.h>
#include <memory>

namespace {

// Up to four stored bytes of one character, first byte in the highest used
// position; length 0 when the character has no stored form.
struct StoredChar {
    std::uint32_t bytes = 0;
    std::uint8_t length = 0;
};

// The bytes iconv writes for one character (`in` holds its UTF-8 form) in
// the encoding `cd` converts to.
StoredChar IconvChar(iconv_t cd, const char* utf8, std::size_t size) {
    StoredChar out;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    char* src = const_cast<char*>(utf8);
    unsigned char buf[8];
    char* dst = reinterpret_cast<char*>(buf);
    std::size_t dstLeft = sizeof buf;
    if (iconv(cd, &src, &size, &dst, &dstLeft) == static_cast<std::size_t>(-1) || size != 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return out;
    }
    const std::size_t written = sizeof buf - dstLeft;
    if (written == 0 || written > 4)
        return out;
    for (std::size_t i = 0; i < written; ++i)
        out.bytes = out.bytes << 8 | buf[i];
    out.length = std::uint8_t(written);
    return out;
}

// Opens iconv for one conversion and closes it again.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

std::size_t PutUtf8(char32_t cp, char* o) {
    if (cp < 0x80) {
        o[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = char(0xC0 | (cp >> 6));
        o[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = char(0xE0 | (cp >> 12));
        o[1] = char(0x80 | ((cp >> 6) & 0x3F));
        o[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = char(0xF0 | (cp >> 18));
    o[1] = char(0x80 | ((cp >> 12) & 0x3F));
    o[2] = char(0x80 | ((cp >> 6) & 0x3F));
    o[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// The stored bytes of every BMP character, taken once from iconv: GBK (code
// page 936, so "€" is the one byte 0x80) wherever GBK has the character,
// else GB18030. GB18030 agrees with GBK on every GBK character but "€" and
// writes the others as four-byte sequences (a second byte 0x30-0x39, which no GBK pair
// has) or as two-byte codes GBK leaves unassigned, so a stored text reads
// back unchanged and what GBK readers knew stays byte for byte the same.
// Opening iconv and feeding it a megabyte costs several times the SQLite
// insert of the result; a lookup per character does not.
struct EncodeTable {
    std::array<std::uint32_t, 0x10000> bytes{};
    std::array<std::uint8_t, 0x10000> length{};
};

EncodeTable BuildEncodeTable() {
    EncodeTable t;
    const Iconv gbk("GBK", "UTF-8");
    const Iconv gb18030("GB18030", "UTF-8");
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        char in[4];
        const std::size_t inLen = PutUtf8(cp, in);
        StoredChar c = IconvChar(gbk.get(), in, inLen);
        if (c.length == 0)
            c = IconvChar(gb18030.get(), in, inLen);
        t.bytes[cp] = c.bytes;
        t.length[cp] = c.length;
    }
    return t;
}

const EncodeTable& TheEncodeTable() {
    static const EncodeTable table = BuildEncodeTable();
    return table;
}

// The character of every two-byte code (lead 0x81-0xFE, trail 0x40-0xFE):
// GBK's where GBK assigns the code, else GB18030's; 0 for neither.
struct DecodeTable {
    static constexpr int kTrails = 0xFF - 0x40;
    std::array<char32_t, 0x7E * kTrails> pairs{};
    char32_t at(unsigned char lead, unsigned char trail) const {
        return pairs[std::size_t(lead - 0x81) * kTrails + (trail - 0x40)];
    }
};

char32_t IconvDecode(iconv_t cd, const unsigned char* bytes, std::size_t size) {
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    char32_t out = 0;
    char* dst = reinterpret_cast<char*>(&out);
    std::size_t dstLeft = sizeof out;
    if (iconv(cd, &src, &size, &dst, &dstLeft) == static_cast<std::size_t>(-1) || size != 0 ||
        dstLeft != 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    return out;
}

// UTF-32 in the machine's byte order, as char32_t holds it.
const char* Utf32Native() {
    return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
}

DecodeTable BuildDecodeTable() {
    DecodeTable t;
    const Iconv gbk(Utf32Native(), "GBK");
    const Iconv gb18030(Utf32Native(), "GB18030");
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(trail)};
            char32_t cp = IconvDecode(gbk.get(), pair, 2);
            if (cp == 0)
                cp = IconvDecode(gb18030.get(), pair, 2);
            t.pairs[std::size_t(lead - 0x81) * DecodeTable::kTrails + (trail - 0x40)] = cp;
        }
    }
    return t;
}

const DecodeTable& TheDecodeTable() {
    static const DecodeTable table = BuildDecodeTable();
    return table;
}

// Length of the well-formed UTF-8 sequence at the start of `s` (no overlong
// forms, no surrogates, nothing beyond U+10FFFF), its code point in `cp`; 0
// otherwise.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](std::size_t i) { return i < s.size() && (at(i) & 0xC0) == 0x80; };
    const unsigned char c = at(0);
    // Three bytes first: every hanzi of the BMP.
    if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
        cp = char32_t(c & 0x0F) << 12 | char32_t(at(1) & 0x3F) << 6 | (at(2) & 0x3F);
        return cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : 3;
    }
    if (c >= 0xC2 && c <= 0xDF && cont(1)) {
        cp = char32_t(c & 0x1F) << 6 | (at(1) & 0x3F);
        return 2;
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        cp = char32_t(c & 0x07) << 18 | char32_t(at(1) & 0x3F) << 12 | char32_t(at(2) & 0x3F) << 6 |
             (at(3) & 0x3F);
        return cp < 0x10000 || cp > 0x10FFFF ? 0 : 4;
    }
    return 0;
}

// How many bytes a sequence that is not well-formed UTF-8 spans: up to its
// first byte that is not a continuation. It becomes one "?".
std::size_t BrokenUtf8Length(std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    for (std::size_t i = 1; i < n; ++i)
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return i;
    return n;
}

char* PutStored(StoredChar c, char* o) {
    if (c.length == 2) { // every GBK hanzi
        o[0] = char(c.bytes >> 8);
        o[1] = char(c.bytes);
        return o + 2;
    }
    if (c.length == 0) {
        *o = '?';
        return o + 1;
    }
    for (int shift = 8 * (c.length - 1); shift >= 0; shift -= 8)
        *o++ = char(c.bytes >> shift);
    return o;
}

// A character beyond the BMP: GB18030 through iconv, opened on first need
// for the rest of one conversion (such characters are rare).
class SupplementaryEncoder {
public:
    StoredChar operator()(std::string_view utf8) {
        if (!m_cd)
            m_cd = std::make_unique<Iconv>("GB18030", "UTF-8");
        return IconvChar(m_cd->get(), utf8.data(), utf8.size());
    }

private:
    std::unique_ptr<Iconv> m_cd;
};

// Keeps room in `out` after `o` for `remaining` input bytes and one more
// character of up to four bytes; answers where `o` now points.
char* EnsureRoom(std::string& out, char* o, std::size_t remaining) {
    const std::size_t written = std::size_t(o - out.data());
    if (out.size() - written < remaining + 4)
        out.resize(written + remaining + remaining / 2 + 8);
    return out.data() + written;
}

bool IsGbkLead(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

bool IsGb18030Digit(unsigned char c) {
    return c >= 0x30 && c <= 0x39;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int AlphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string AnsiToUtf8(std::string_view gbk) {
    const DecodeTable& table = TheDecodeTable();
    std::unique_ptr<Iconv> gb18030; // for four-byte sequences, opened on first need
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t n = gbk.size();
    // One and a half times the input, which ASCII and GBK pairs (three UTF-8
    // bytes for two) never pass; the room is checked before every character
    // that is not ASCII, as a few take more.
    std::string out(n + n / 2 + 8, '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *o++ = char(c);
            ++i;
            continue;
        }
        o = EnsureRoom(out, o, n - i);
        char32_t cp = 0;
        std::size_t used = 1;
        if (c == 0x80) {
            cp = U'\u20AC'; // code page 936's one-byte euro sign
        } else if (IsGbkLead(c) && i + 1 < n && p[i + 1] >= 0x40 && p[i + 1] != 0x7F &&
                   p[i + 1] != 0xFF) {
            cp = table.at(c, p[i + 1]);
            used = 2; // an unassigned pair becomes one "?"
        } else if (IsGbkLead(c) && i + 3 < n && IsGb18030Digit(p[i + 1]) && IsGbkLead(p[i + 2]) &&
                   IsGb18030Digit(p[i + 3])) {
            if (!gb18030)
                gb18030 = std::make_unique<Iconv>(Utf32Native(), "GB18030");
            cp = IconvDecode(gb18030->get(), p + i, 4);
            if (cp != 0)
                used = 4;
        }
        i += used;
        if (cp == 0)
            *o++ = '?';
        else
            o += PutUtf8(cp, o);
    }
    out.resize(std::size_t(o - out.data()));
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    const EncodeTable& table = TheEncodeTable();
    SupplementaryEncoder supplementary;
    const std::size_t n = utf8.size();
    // Room for every remaining input byte: GBK and "?" never take more bytes
    // than what they replace; the rare longer GB18030 forms make room first.
    std::string out(n + 8, '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            *o++ = char(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(utf8.substr(i), cp);
        if (len == 0) {
            *o++ = '?';
            i += BrokenUtf8Length(utf8.substr(i));
            continue;
        }
        const StoredChar stored = cp < 0x10000 ? StoredChar{table.bytes[cp], table.length[cp]}
                                               : supplementary(utf8.substr(i, len));
        if (stored.length > len)
            o = EnsureRoom(out, o, n - i);
        o = PutStored(stored, o);
        i += len;
    }
    out.resize(std::size_t(o - out.data()));
    return out;
}

std::size_t GbkLength(std::string_view utf8) {
    return Utf8ToAnsi(utf8).size();
}

std::string Base64Encode(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size / 3 * 4 + size / 57 * 2 + 4);
    std::size_t groups = 0;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
        if (++groups == 19) {
            out += "\r\n";
            groups = 0;
        }
    }
    std::size_t rest = size - i;
    if (rest > 0) {
        unsigned v = p[i] << 16;
        if (rest == 2)
            v |= p[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        int v = AlphabetIndex(c);
        if (v < 0)
            continue;
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::string Md5Hex(const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data, size, digest, &len, EVP_md5(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}
