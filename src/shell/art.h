// Everything the program shows that is drawn rather than laid out: the table
// picture and the ten balls, made by the shared look, and the window icon.
// All of it is computed in code at the device's own resolution, so it stays
// crisp at any scale.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRgb>

#include "look/look.h"

namespace dulmar::art {

inline constexpr int kTableWidth = look::kTableWidth;
inline constexpr int kTableHeight = look::kTableHeight;
inline constexpr int kBallSize = look::kBallSize;

// The shared look's 315 x 464 picture at the given device pixel ratio, or
// at a lower one where memory is short (the image's own ratio says which).
QImage tablePicture(qreal devicePixelRatio);

// The shared look's ball n (1 .. 10) on a transparent 17 x 17 square, the
// same pixels as the web page's, at the ratio as tablePicture.
QImage ballImage(int ball, qreal devicePixelRatio);

// The keys' aim mark on a transparent 13 x 13 square, its centre at
// (look::kAimMarkCentre, look::kAimMarkCentre), at the ratio as tablePicture.
QImage aimMarkImage(qreal devicePixelRatio);

// The 16-colour window icon at size x size pixels (32 or 16).
QImage iconImage(int size);
QIcon windowIcon();

// The sixteen colours of the classic VGA palette, which the icon keeps to.
const QList<QRgb>& vgaPalette();

}  // namespace dulmar::art
