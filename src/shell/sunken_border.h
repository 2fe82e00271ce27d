// A single-line text box's sunken border, as desktops draw it: two pixels,
// dark above and left, light below and right, in the look's shades, which
// the page draws too. The style's usual frame takes its shades from the
// window colour around the box, and on the main window's black that frame
// is invisible.
#pragma once

class QLineEdit;

namespace dulmar {

// Gives the box that border; the box keeps its size, colours and text.
void giveSunkenBorder(QLineEdit* box);

}  // namespace dulmar
