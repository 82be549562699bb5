/*
 * A picture button that paints one of three images, chosen by where the pointer is, whether the
 * left button is held and a latched down flag, with an optional caption centred over it. The
 * enter, leave, press and release events move shown_ between Resting, Over and Pressed, emit the
 * matching signals and ask for a repaint. A click is reported only when a left press on the button
 * ends with a release inside it; a checking button also flips its down flag on every left release
 * inside it.
 */
#include "widgets/Wcbutton.h"

#include <QMouseEvent>
#include <QPainter>

TWCButton::TWCButton(QWidget* parent) : QWidget(parent), font_("Arial")
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
    // This default size stays until a non-null resting picture gives the button its size.
    resize(120, 50);
}

void TWCButton::setPicFrom(const QImage& picture)
{
    picFrom_ = picture;
    shown_ = Shown::Resting;
    // A null picture leaves the size unchanged; the button repaints at once instead of waiting for
    // the next update.
    if (!picture.isNull())
        resize(picture.size());
    repaint();
}

void TWCButton::setPicTo(const QImage& picture)
{
    picTo_ = picture;
    update();
}

void TWCButton::setPicDown(const QImage& picture)
{
    picDown_ = picture;
    update();
}

void TWCButton::setDown(bool down)
{
    down_ = down;
    // Resetting to Resting makes the new down state visible at once, even while the pointer is
    // over the button.
    shown_ = Shown::Resting;
    repaint();
}

void TWCButton::setCheck(bool check)
{
    check_ = check;
    update();
}

void TWCButton::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TWCButton::setButtonFont(const QFont& font)
{
    font_ = font;
    update();
}

const QImage& TWCButton::shownPicture() const
{
    switch (shown_) {
    case Shown::Over:
        return picTo_;
    case Shown::Pressed:
        return picDown_;
    case Shown::Resting:
        break;
    }
    // In the resting state a latched button shows its pressed picture and an unlatched one shows
    // its resting picture.
    return down_ ? picDown_ : picFrom_;
}

void TWCButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage& picture = shownPicture();
    if (!picture.isNull())
        p.drawImage(0, 0, picture);
    if (!caption_.isEmpty()) {
        p.setFont(font_);
        const QFontMetrics fm(font_);
        // The caption is centred by its measured size: a 60-pixel text on a 120-pixel button
        // starts at x 30, and a 16-pixel line on a 50-pixel height starts at y 17.
        const int x = (width() - fm.horizontalAdvance(caption_)) / 2;
        const int y = (height() - fm.height()) / 2;
        p.drawText(QRect(x, y, fm.horizontalAdvance(caption_), fm.height()), Qt::AlignLeft | Qt::AlignTop, caption_);
    }
}

void TWCButton::enterEvent(QEnterEvent*)
{
    inside_ = true;
    shown_ = Shown::Over;
    emit OnMouseEnter();
    update();
}

void TWCButton::leaveEvent(QEvent*)
{
    inside_ = false;
    shown_ = Shown::Resting;
    emit OnMouseLeave();
    update();
}

void TWCButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    shown_ = Shown::Pressed;
    emit OnMouseDown();
    update();
}

void TWCButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is an ordinary press.
    mousePressEvent(event);
}

void TWCButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasPressed = pressed_;
    pressed_ = false;
    // While the button holds the mouse, enter and leave arrive late: the
    // release point tells whether the pointer is inside.
    inside_ = rect().contains(event->position().toPoint());
    if (wasPressed && inside_)
        emit OnClick(); // Down still has its old value here
    // This toggle depends only on the release point and the check flag, not on whether the press
    // started on this button.
    if (check_ && inside_)
        setDown(!down_);
    shown_ = Shown::Resting;
    emit OnMouseUp();
    update();
}
