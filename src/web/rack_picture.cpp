// Writes the table as the game starts (the rack drawn on the cloth) at a
// device pixel ratio, as straight RGBA, for the build: the page shows it
// from its first paint, before its script has made the module, and draws
// over it with the same pictures once it runs. Run under Node at build time:
//
//   rack_picture RATIO OUT.rgba     (OUT gets "WIDTH HEIGHT\n" then the bytes)
//
// The balls are laid on the table as the page's canvas lays them: at the
// device pixel nearest their place, premultiplied, then source-over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/session.h"
#include "look/look.h"

namespace look = dulmar::look;

namespace {

int snap(float v, double ratio) { return static_cast<int>(look::nearestDevicePixel(v, ratio)); }

// A canvas keeps its pixels premultiplied in bytes, rounded.
std::uint32_t premultiply(std::uint32_t c, std::uint32_t a) { return (c * a + 127) / 255; }

void layOver(look::Rgba& table, const look::Rgba& ball, int left, int top) {
    for (int y = 0; y < ball.height; ++y) {
        const int ty = top + y;
        if (ty < 0 || ty >= table.height) continue;
        for (int x = 0; x < ball.width; ++x) {
            const int tx = left + x;
            if (tx < 0 || tx >= table.width) continue;
            const std::uint8_t* s = &ball.bytes[(static_cast<std::size_t>(y) * ball.width + x) * 4];
            std::uint8_t* d = &table.bytes[(static_cast<std::size_t>(ty) * table.width + tx) * 4];
            const std::uint32_t a = s[3];
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<std::uint8_t>(premultiply(s[k], a) + premultiply(d[k], 255 - a));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: rack_picture RATIO OUT.rgba\n", stderr);
        return 2;
    }
    const double ratio = std::strtod(argv[1], nullptr);
    dulmar::Session session;
    session.play(dulmar::Input::time(0));
    const dulmar::Game& game = session.game();
    if (!game.lines().empty()) {
        std::fputs(
            "rack_picture: the game starts with lines on the table, which this picture does not draw\n",
            stderr);
        return 1;
    }
    look::Rgba table = look::tablePicture(ratio);
    if (table.bytes.empty()) return 1;
    for (int n = 1; n <= dulmar::kBalls; ++n) {
        const auto& b = game.ball(n);
        if (b.visible)
            layOver(table, look::ballPicture(n, ratio), snap(b.left, table.ratio), snap(b.top, table.ratio));
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    std::fprintf(out, "%d %d\n", table.width, table.height);
    const bool written = std::fwrite(table.bytes.data(), 1, table.bytes.size(), out) == table.bytes.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
