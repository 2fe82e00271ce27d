#include "game/quote.h"

namespace dulmar {

namespace {

// The characters that show nothing yet change how the rest of a line
// reads: Unicode's format characters (general category Cf, Unicode 15),
// which include the byte-order mark, zero-width spaces and joiners and the
// marks that turn text right to left, and the line and paragraph
// separators, which some displays take as line ends.
bool invisible(char32_t c) {
    static constexpr char32_t kRanges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& r : kRanges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

}  // namespace

std::string quoteWord(std::string_view word) {
    constexpr std::size_t kShown = 40;
    const std::string_view shown = word.substr(0, kShown);
    std::string q = "'";
    const auto escape = [&q](unsigned char b) {
        static constexpr char kHex[] = "0123456789abcdef";
        q += "\\x";
        q += kHex[b >> 4];
        q += kHex[b & 15];
    };
    std::size_t i = 0;
    while (i < shown.size()) {
        const auto b = static_cast<unsigned char>(shown[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7f)
                escape(b);
            else
                q += static_cast<char>(b);
            ++i;
            continue;
        }
        // One UTF-8 sequence, checked whole: no overlong forms, no
        // surrogates, nothing past U+10FFFF, and not cut off at byte 40.
        const std::size_t len = b >= 0xc2 && b <= 0xdf   ? 2
                                : b >= 0xe0 && b <= 0xef ? 3
                                : b >= 0xf0 && b <= 0xf4 ? 4
                                                         : 0;
        bool valid = len != 0 && i + len <= shown.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(shown[i + k]) & 0xc0) == 0x80;
        if (valid) {
            const auto b1 = static_cast<unsigned char>(shown[i + 1]);
            if (b == 0xe0) valid = b1 >= 0xa0;
            if (b == 0xed) valid = b1 < 0xa0;
            if (b == 0xf0) valid = b1 >= 0x90;
            if (b == 0xf4) valid = b1 < 0x90;
        }
        if (!valid) {
            escape(b);
            ++i;
            continue;
        }
        char32_t c = b & (0x7f >> len);
        for (std::size_t k = 1; k < len; ++k) c = c << 6 | (static_cast<unsigned char>(shown[i + k]) & 0x3f);
        // The C1 controls (U+0080 to U+009F) act on a terminal as the C0
        // ones do, and the invisible ones hide or turn what follows: each
        // byte escaped too.
        if (c < 0xa0 || invisible(c)) {
            for (std::size_t k = 0; k < len; ++k) escape(static_cast<unsigned char>(shown[i + k]));
            i += len;
        } else {
            q.append(shown.substr(i, len));
            i += len;
        }
    }
    q += "'";
    if (word.size() > kShown) q += "...";
    return q;
}

}  // namespace dulmar
