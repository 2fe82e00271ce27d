#include "game/quote.h"

namespace dulmar {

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
        // The C1 controls (U+0080 to U+009F) act on a terminal as the C0
        // ones do: escaped too.
        const bool c1 = valid && b == 0xc2 && static_cast<unsigned char>(shown[i + 1]) < 0xa0;
        if (!valid) {
            escape(b);
            ++i;
        } else if (c1) {
            escape(b);
            escape(static_cast<unsigned char>(shown[i + 1]));
            i += 2;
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
