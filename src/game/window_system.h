// The one door between the game rules and whatever shows them.
//
// The rules never include a toolkit header: the Qt program and the headless
// driver each implement this interface. Balls are numbered 1 to 10 and all
// positions are pixels of the 315 x 464 table picture.
#pragma once

#include <string>
#include <string_view>

namespace dulmar {

enum class TextId { Text1, Text2, lblinfo };

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Ball shapes: the shape keeps the ball's position of record as a float.
    virtual float shapeLeft(int ball) const = 0;
    virtual float shapeTop(int ball) const = 0;
    virtual void moveShape(int ball, float left, float top) = 0;
    virtual bool shapeVisible(int ball) const = 0;
    virtual void setShapeVisible(int ball, bool visible) = 0;

    // Ball timers. A timer whose period is 0 never fires, even when enabled.
    virtual bool timerEnabled(int ball) const = 0;
    virtual void setTimerEnabled(int ball, bool enabled) = 0;
    virtual int timerInterval(int ball) const = 0;
    virtual void setTimerInterval(int ball, int milliseconds) = 0;

    // Text1 (shots), Text2 (balls left) and the information label.
    virtual std::string text(TextId id) const = 0;
    virtual void setText(TextId id, std::string_view value) = 0;

    // The table's persistent drawing surface, under the balls; the pen
    // width is the surface's own (2 pixels). Colour is 0xRRGGBB.
    virtual void drawLine(float x1, float y1, float x2, float y2, unsigned rgb) = 0;
    virtual void clearDrawing() = 0;

    // Modal box with one OK button and no icon; returns when it is closed.
    virtual void messageBox(std::string_view text, std::string_view title) = 0;
};

}  // namespace dulmar
