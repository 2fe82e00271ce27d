#include "look/look.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "game/game.h"

namespace dulmar::look {

namespace {

using table::kPocketInnerRadius;
using table::kPocketOpenings;
using table::kPocketRadius;

// Inclusive pixel range lo..hi in pixel-index coordinates: pixel x covers
// [x - 0.5, x + 0.5), so a device pixel belongs to the range its centre is in.
constexpr bool within(double v, int lo, int hi) { return v >= lo - 0.5 && v < hi + 0.5; }

constexpr table::PixelRange kCloth = table::kCloth;
constexpr table::PixelRange kOutline{kCloth.left - 1, kCloth.top - 1, kCloth.right + 1, kCloth.bottom + 1};

bool inCloth(double x, double y) {
    return within(x, kCloth.left, kCloth.right) && within(y, kCloth.top, kCloth.bottom);
}

bool onClothOutline(double x, double y) {
    const bool side =
        (within(x, kOutline.left, kOutline.left) || within(x, kOutline.right, kOutline.right)) &&
        within(y, kOutline.top, kOutline.bottom);
    const bool end = (within(y, kOutline.top, kOutline.top) || within(y, kOutline.bottom, kOutline.bottom)) &&
                     within(x, kOutline.left, kOutline.right);
    return side || end;
}

// The black ball's outline is dark red; every other one is the window-text
// colour, black on the standard scheme.
constexpr std::array<BallLook, kBalls> kBallLooks{{
    {0xFFFFFF, kBlack, Hatch::None},
    {0x0000FF, kBlack, Hatch::Rising},
    {0xFFFF00, kBlack, Hatch::Falling},
    {0xFF0000, kBlack, Hatch::Horizontal},
    {0xC000C0, kBlack, Hatch::Vertical},
    {0x000000, 0x400000, Hatch::None},
    {0x804040, kBlack, Hatch::None},
    {0x808080, kBlack, Hatch::None},
    {0x008080, kBlack, Hatch::None},
    {0xC0C0C0, kBlack, Hatch::None},
}};

using table::kBallCentre;
using table::kBallRadius;

void put(Rgba& image, int i, int j, std::uint32_t rgb, std::uint8_t alpha) {
    std::uint8_t* p = &image.bytes[(static_cast<std::size_t>(j) * image.width + i) * 4];
    p[0] = static_cast<std::uint8_t>(rgb >> 16);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb);
    p[3] = alpha;
}

// A pixel made of premultiplied colour sums and its coverage a (0 to 1),
// stored straight; nothing where nothing covers it.
void putPremultiplied(Rgba& image, int i, int j, double r, double g, double b, double a) {
    if (a <= 0) {
        put(image, i, j, 0, 0);
        return;
    }
    const auto channel = [a](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v / a), 0L, 255L));
    };
    put(image, i, j, channel(r) << 16 | channel(g) << 8 | channel(b),
        static_cast<std::uint8_t>(std::lround(255 * a)));
}

// Whether device pixel (i, j) lies on a hatch line: each line takes exactly
// the device pixels whose centres it passes, one pixel wide at any scale.
bool onHatch(Hatch hatch, int i, int j, double dpr) {
    auto cell = [dpr](double v) { return static_cast<int>(std::floor(v * dpr)); };
    const int centre = cell(kBallCentre);
    for (double k : kHatchOffsets) {
        switch (hatch) {
            case Hatch::Horizontal:
                if (j == cell(kBallCentre + k)) return true;
                break;
            case Hatch::Vertical:
                if (i == cell(kBallCentre + k)) return true;
                break;
            case Hatch::Rising:  // x + y constant: lower left to upper right
                if (i + j == centre + cell(kBallCentre + k)) return true;
                break;
            case Hatch::Falling:  // x - y constant: upper left to lower right
                if (i - j == centre - cell(kBallCentre - k)) return true;
                break;
            case Hatch::None: break;
        }
    }
    return false;
}

// Sizes the picture for a fitted ratio; false, and the picture left empty,
// when the memory is refused.
bool allocate(Rgba& image, int logicalWidth, int logicalHeight, double dpr) {
    const int width = deviceSide(logicalWidth, dpr);
    const int height = deviceSide(logicalHeight, dpr);
    try {
        image.bytes.resize(static_cast<std::size_t>(pictureBytes(logicalWidth, logicalHeight, dpr)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    image.width = width;
    image.height = height;
    image.ratio = dpr;
    return true;
}

}  // namespace

std::uint32_t tableColourAt(double x, double y) {
    constexpr table::PixelRange kRail = table::kRail;
    if (!within(x, kRail.left, kRail.right) || !within(y, kRail.top, kRail.bottom)) return kBlack;
    for (const table::Disc& d : kPocketOpenings) {
        const double dx = x - d.x;
        const double dy = y - d.y;
        const double r2 = dx * dx + dy * dy;
        if (r2 > kPocketRadius * kPocketRadius) continue;
        if (r2 <= kPocketInnerRadius * kPocketInnerRadius) return kGreen;
        // The rim is drawn only on the rail; over the cloth the opening
        // merges with it.
        return inCloth(x, y) ? kGreen : kBlack;
    }
    if (inCloth(x, y)) return kGreen;
    if (onClothOutline(x, y)) return kBlack;
    return kMaroon;
}

double fittingRatio(double dpr) {
    if (!std::isfinite(dpr) || dpr <= 0) return 1;
    return std::min(dpr, kLargestRatio);
}

int deviceSide(int logical, double dpr) {
    // In 64 bits from a bounded ratio; never below 1.
    const auto side = static_cast<std::int64_t>(std::ceil(logical * fittingRatio(dpr) - 1e-9));
    return static_cast<int>(
        std::clamp<std::int64_t>(side, 1, static_cast<std::int64_t>(logical * kLargestRatio)));
}
static_assert(std::int64_t{kTableWidth} * kTableHeight * 4 *
                  static_cast<std::int64_t>(kLargestRatio * kLargestRatio) <=
              kLargestPictureBytes);

std::int64_t pictureBytes(int logicalWidth, int logicalHeight, double dpr) {
    return std::int64_t{deviceSide(logicalWidth, dpr)} * deviceSide(logicalHeight, dpr) * 4;
}

const BallLook& ballLook(int ball) {
    return kBallLooks[static_cast<std::size_t>(std::clamp(ball, 1, kBalls) - 1)];
}

Rgba tablePicture(double requested) {
    Rgba image;
    const double dpr = fittingRatio(requested);
    if (!allocate(image, kTableWidth, kTableHeight, dpr)) return image;
    for (int j = 0; j < image.height; ++j) {
        const double y = (j + 0.5) / dpr - 0.5;
        for (int i = 0; i < image.width; ++i) put(image, i, j, tableColourAt((i + 0.5) / dpr - 0.5, y), 255);
    }
    return image;
}

Rgba ballPicture(int ball, double requested) {
    const BallLook& look = ballLook(ball);
    Rgba image;
    const double dpr = fittingRatio(requested);
    if (!allocate(image, kBallSize, kBallSize, dpr)) return image;
    // Painted in three layers, each over the one before, as the desktop's
    // painter drew them: the disc in its fill, the hatch where it lies on
    // the disc, the outline. A layer covers a device pixel by the share of
    // the pixel's area inside its shape, measured on 16 x 16 samples;
    // except an outline no wider than a device pixel, which the painter
    // drew as a thin line: a pixel is covered by how near its centre lies
    // to the line, which runs a little inside the disc's edge.
    constexpr int kSamples = 16;
    const bool thinOutline = dpr <= 1;
    constexpr double kThinRadius = 7.9;
    constexpr double kThinFalloff = 1.2;  // coverage lost per device pixel away
    constexpr double kInner = kBallRadius - 0.5;
    constexpr double kOuter = kBallRadius + 0.5;
    const double halfDiagonal = 0.7072 / dpr;
    for (int j = 0; j < image.height; ++j) {
        for (int i = 0; i < image.width; ++i) {
            // Only pixels near the rim are sampled: the rest lie wholly
            // inside the disc and off the outline (the thin one too), or
            // outside both.
            const double cx = (i + 0.5) / dpr - kBallCentre;
            const double cy = (j + 0.5) / dpr - kBallCentre;
            const double centre = std::sqrt(cx * cx + cy * cy);
            int inDisc = 0;
            int inOutline = 0;
            if (centre + halfDiagonal < kInner) {
                inDisc = kSamples * kSamples;
            } else if (centre - halfDiagonal <= kOuter) {
                for (int sj = 0; sj < kSamples; ++sj) {
                    for (int si = 0; si < kSamples; ++si) {
                        const double x = (i + (si + 0.5) / kSamples) / dpr - kBallCentre;
                        const double y = (j + (sj + 0.5) / kSamples) / dpr - kBallCentre;
                        const double d2 = x * x + y * y;
                        inDisc += d2 <= kBallRadius * kBallRadius;
                        inOutline += d2 >= kInner * kInner && d2 <= kOuter * kOuter;
                    }
                }
            }
            constexpr double kAll = kSamples * kSamples;
            // Premultiplied, from the back: each layer covers what lies
            // under it by its own share.
            double r = 0, g = 0, b = 0, a = 0;
            const auto over = [&](std::uint32_t c, double cover) {
                r = (c >> 16 & 0xFF) * cover + r * (1 - cover);
                g = (c >> 8 & 0xFF) * cover + g * (1 - cover);
                b = (c & 0xFF) * cover + b * (1 - cover);
                a = cover + a * (1 - cover);
            };
            over(look.fill, inDisc / kAll);
            if (look.hatch != Hatch::None && onHatch(look.hatch, i, j, dpr)) over(kBlack, inDisc / kAll);
            const double outline =
                thinOutline ? std::clamp(1 - std::abs(centre - kThinRadius) * dpr * kThinFalloff, 0.0, 1.0)
                            : inOutline / kAll;
            over(look.outline, outline);
            putPremultiplied(image, i, j, r, g, b, a);
        }
    }
    return image;
}

Rgba aimMarkPicture(double requested) {
    Rgba image;
    const double dpr = fittingRatio(requested);
    if (!allocate(image, kAimMarkSize, kAimMarkSize, dpr)) return image;
    constexpr int kSamples = 8;
    for (int j = 0; j < image.height; ++j) {
        for (int i = 0; i < image.width; ++i) {
            // Each ring covers a pixel by the share of its samples inside
            // it; the rings do not overlap, so the shares add up.
            double r = 0, g = 0, b = 0, a = 0;
            for (const Ring& ring : kAimMarkRings) {
                int in = 0;
                for (int sj = 0; sj < kSamples; ++sj) {
                    for (int si = 0; si < kSamples; ++si) {
                        const double x = (i + (si + 0.5) / kSamples) / dpr - kAimMarkCentre;
                        const double y = (j + (sj + 0.5) / kSamples) / dpr - kAimMarkCentre;
                        const double d2 = x * x + y * y;
                        in += d2 >= ring.inner * ring.inner && d2 < ring.outer * ring.outer;
                    }
                }
                const double cover = in / double(kSamples * kSamples);
                r += (ring.colour >> 16 & 0xFF) * cover;
                g += (ring.colour >> 8 & 0xFF) * cover;
                b += (ring.colour & 0xFF) * cover;
                a += cover;
            }
            putPremultiplied(image, i, j, r, g, b, std::min(a, 1.0));
        }
    }
    return image;
}

std::optional<Segment> segmentOnTable(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return std::nullopt;
    constexpr double kLeft = -kLineReach, kTop = -kLineReach;
    constexpr double kRight = kTableWidth + kLineReach, kBottom = kTableHeight + kLineReach;
    enum : unsigned { kInside = 0, kLeftOf = 1, kRightOf = 2, kAbove = 4, kBelow = 8 };
    const auto outcode = [](double x, double y) {
        return (x < kLeft    ? kLeftOf
                : x > kRight ? kRightOf
                             : kInside) |
               (y < kTop      ? kAbove
                : y > kBottom ? kBelow
                              : kInside);
    };
    // Cohen and Sutherland's clipping: an end outside is moved along the
    // line onto an edge it lies beyond, until both are inside or both lie
    // beyond one edge. Each move is worked out from the original ends, so
    // that errors do not pile up; an end moves at most twice.
    const double ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    const auto yAt = [&](double x) { return oy1 + (oy2 - oy1) * ((x - ox1) / (ox2 - ox1)); };
    const auto xAt = [&](double y) { return ox1 + (ox2 - ox1) * ((y - oy1) / (oy2 - oy1)); };
    unsigned c1 = outcode(x1, y1), c2 = outcode(x2, y2);
    for (int moves = 0; moves < 4; ++moves) {
        if ((c1 | c2) == kInside) return Segment{x1, y1, x2, y2};
        if ((c1 & c2) != kInside) return std::nullopt;
        const bool first = c1 != kInside;
        const unsigned c = first ? c1 : c2;
        double x, y;
        if (c & (kLeftOf | kRightOf)) {
            x = c & kLeftOf ? kLeft : kRight;
            y = yAt(x);
        } else {
            y = c & kAbove ? kTop : kBottom;
            x = xAt(y);
        }
        if (first) {
            x1 = x;
            y1 = y;
            c1 = outcode(x, y);
        } else {
            x2 = x;
            y2 = y;
            c2 = outcode(x, y);
        }
    }
    return (c1 | c2) == kInside ? std::optional<Segment>(Segment{x1, y1, x2, y2}) : std::nullopt;
}

}  // namespace dulmar::look
