#include "text/TextCodec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<unsigned char> b) {
    return std::string(b.begin(), b.end());
}

TEST(TextCodec, ConvertsBetweenGbkAndUtf8) {
    const std::string utf8 = Bytes({0xE8, 0xAF, 0xA2, 0xE9, 0x97, 0xAE}); // 询问
    const std::string gbk = Bytes({0xD1, 0xAF, 0xCE, 0xCA});
    EXPECT_EQ(AnsiToUtf8(gbk), utf8);
    EXPECT_EQ(Utf8ToAnsi(utf8), gbk);
    EXPECT_EQ(AnsiToUtf8(""), "");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    EXPECT_EQ(Utf8ToAnsi("abc 123"), "abc 123");
}

// What users type, as the database must keep it: GBK bytes for every GBK
// character (so stored files and peers keep working), GB18030 for the rest.
TEST(TextCodec, StoresEveryCharacterAndReadsItBack) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string stored;
    };
    const Row rows[] = {
        {"GBK hanzi", "询问", Bytes({0xD1, 0xAF, 0xCE, 0xCA})},
        {"middle dot", "·", Bytes({0xA1, 0xA4})},
        {"em dash", "—", Bytes({0xA1, 0xAA})},
        {"fullwidth tilde", "～", Bytes({0xA1, 0xAB})},
        {"euro sign, code page 936's byte 0x80", "€", Bytes({0x80})},
        {"bullet, outside GBK", "•", Bytes({0x81, 0x36, 0xA6, 0x31})},
        {"wave dash, outside GBK", "〜", Bytes({0x81, 0x39, 0xA4, 0x31})},
        {"rare hanzi beyond the BMP", "𠮷", Bytes({0x95, 0x34, 0xB2, 0x35})},
        {"emoji", "😀", Bytes({0x94, 0x39, 0xFC, 0x36})},
        {"another emoji", "🍎", Bytes({0x94, 0x39, 0xB7, 0x36})},
        {"pinyin letter GBK leaves unassigned", "ǹ", Bytes({0xA8, 0xBF})},
        {"a place", "第一询问室•A座〜𠮷",
         "\xB5\xDA\xD2\xBB\xD1\xAF\xCE\xCA\xCA\xD2\x81\x36\xA6\x31"
         "A\xD7\xF9\x81\x39\xA4\x31\x95\x34\xB2\x35"},
        {"zero byte inside", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Utf8ToAnsi(r.utf8), r.stored) << r.name;
        EXPECT_EQ(AnsiToUtf8(r.stored), r.utf8) << r.name;
        EXPECT_EQ(GbkLength(r.utf8), r.stored.size()) << r.name;
    }
}

// Only bytes that form no character are replaced, each sequence by one "?".
TEST(TextCodec, ReplacesOnlyBrokenSequences) {
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    const Row toStored[] = {
        {"broken sequence",
         "a\xE8\xAF"
         "b",
         "a?b"},
        {"lone continuation byte", "\x80z", "?z"},
        {"truncated at the end", "x\xE8", "x?"},
        {"encoded surrogate", "\xED\xA0\x80x", "?x"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80x", "?x"},
        {"cut emoji", "\xF0\x9F\x98z", "?z"},
    };
    for (const Row& r : toStored)
        EXPECT_EQ(Utf8ToAnsi(r.in), r.out) << r.name;
    const Row fromStored[] = {
        {"lead byte without its trail byte", "a\xD1", "a?"},
        {"lead byte before a blank", "\xD1 a", "? a"},
        {"cut four-byte sequence", "\x95\x34\xB2", "?4?"},
        {"four-byte code past the BMP's", "\x84\x31\xA5\x30", "?1?0"},
        {"byte 0xFF", "\xFFz", "?z"},
    };
    for (const Row& r : fromStored)
        EXPECT_EQ(AnsiToUtf8(r.in), r.out) << r.name;
}

// iconv to `to` of one well-formed character; empty when it refuses it.
std::string IconvOne(const char* to, std::string in) {
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string out(16, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != std::size_t(-1);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return ok ? out : std::string();
}

// One iconv pass to GBK over the whole text; a refused well-formed character
// is converted to GB18030 on its own, a broken sequence becomes one "?".
std::string IconvReference(std::string in) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string out(in.size() * 2 + 16, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    while (srcLeft > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == std::size_t(-1)) {
        const unsigned char c = static_cast<unsigned char>(*src);
        std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
        std::size_t skip = 1;
        while (skip < n && skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
            ++skip;
        std::string one = skip == n ? IconvOne("GB18030", std::string(src, n)) : std::string();
        if (one.empty())
            one.push_back('?');
        dst = std::copy(one.begin(), one.end(), dst);
        dstLeft -= one.size();
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

std::string Utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// The conversion looks most characters up in a table; every BMP character,
// and the sequences it leaves to iconv, must come out as iconv writes them.
TEST(TextCodec, Utf8ToAnsiMatchesIconv) {
    std::string all;
    for (char32_t cp = 1; cp < 0x10000; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            all += Utf8Of(cp) + (cp % 7 ? "" : "a");
    EXPECT_TRUE(Utf8ToAnsi(all) == IconvReference(all));

    const std::string odd[] = {
        "\xC0\x80x",                            // overlong
        "\xE0\x80\x80x",                        // overlong three bytes
        "\xED\xA0\x80\xED\xBF\xBFx",            // surrogates
        "\xF0\x9F\x98\x80\xE8\xAF\xA2\xF0\x9F", // emoji, 询, cut emoji
        "\xE8\xAF\xE8\xAF\xA2\x80\xBF",         // broken, 询, stray continuations
        "\xF4\x90\x80\x80\xFF\xFE",             // beyond U+10FFFF, never-valid bytes
        std::string("a\0\xE8\xAF\xA2\0", 6),
    };
    for (const std::string& s : odd)
        EXPECT_EQ(Utf8ToAnsi(s), IconvReference(s)) << s;
}

// Every character that has a stored form reads back as itself: the whole
// BMP, the emoji and the CJK extensions beyond it. The only characters
// without one are a few private-use code points GB18030 no longer assigns.
TEST(TextCodec, EveryCharacterRoundTrips) {
    std::vector<char32_t> lost;
    auto check = [&](char32_t first, char32_t last) {
        for (char32_t cp = first; cp <= last; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            const std::string utf8 = Utf8Of(cp);
            const std::string stored = Utf8ToAnsi(utf8);
            if (stored == "?" && cp != U'?')
                lost.push_back(cp);
            else
                ASSERT_EQ(AnsiToUtf8(stored), utf8) << std::hex << unsigned(cp);
        }
    };
    check(1, 0xFFFF);
    check(0x1F000, 0x1FAFF); // emoji and symbols
    check(0x20000, 0x2FA1F); // CJK extensions B to F, compatibility supplement
    for (char32_t cp : lost)
        EXPECT_TRUE(cp >= 0xE000 && cp <= 0xF8FF) << std::hex << unsigned(cp);
    EXPECT_LE(lost.size(), 32u);
}

// Text stored before keeps reading as it did: every GBK byte pair decodes
// as iconv's GBK decodes it.
TEST(TextCodec, AnsiToUtf8ReadsGbkAsIconvDoes) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            std::string pair{char(lead), char(trail)};
            char out[8];
            char* src = pair.data();
            char* dst = out;
            std::size_t srcLeft = 2, dstLeft = sizeof out;
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == std::size_t(-1)) {
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                continue;
            }
            ASSERT_EQ(AnsiToUtf8(pair), std::string(out, sizeof out - dstLeft))
                << std::hex << lead << ' ' << trail;
        }
    iconv_close(cd);
}

TEST(TextCodec, CountsGbkBytes) {
    EXPECT_EQ(GbkLength("询问笔录"), 8u);
    EXPECT_EQ(GbkLength("ab询"), 4u);
}

TEST(Base64, EncodesWithLineBreaksEvery76Characters) {
    EXPECT_EQ(Base64Encode(std::string("abc")), "YWJj");
    EXPECT_EQ(Base64Encode(std::string("{}")), "e30=");
    EXPECT_EQ(Base64Encode(std::string("a")), "YQ==");
    EXPECT_EQ(Base64Encode(std::string()), "");

    const std::string line57(57, 'x');
    std::string e57 = Base64Encode(line57);
    ASSERT_EQ(e57.size(), 78u);
    EXPECT_EQ(e57.substr(76), "\r\n");

    std::string e58 = Base64Encode(line57 + "y");
    ASSERT_EQ(e58.size(), 82u);
    EXPECT_EQ(e58.substr(76, 2), "\r\n");
    EXPECT_EQ(e58.substr(80), "==");
}

TEST(Base64, DecodesExactlyTheEncodedBytes) {
    EXPECT_EQ(Base64Decode("YWJj"), "abc");
    EXPECT_EQ(Base64Decode("QQ=="), "A");
    EXPECT_EQ(Base64Decode("QUI="), "AB");
    EXPECT_EQ(Base64Decode(""), "");

    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    all += all + "tail";
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all); // line breaks inside are skipped
}

TEST(Md5, HexDigestInLowerCase) {
    EXPECT_EQ(Md5Hex(std::string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
