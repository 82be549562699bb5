/*
 * Implements the editor's photo view and loupe. EditView paints over the base image view: the
 * dimmed surroundings, the frame lines and the handles. Its mouse handlers turn left-button drags
 * into new, moved or resized frames through the CropFrame rules. All work is in full-size photo
 * pixels, mapped from the viewport with toPhoto and fromPhoto. Between drags it only sets the
 * cursor for the handle under the pointer. LoupeView keeps its own picture and zoom and clamps its
 * scroll offset to the enlarged picture. It caches one resampled tile of the visible part, which
 * pictureChanged discards.
 */
#include "compose/EditorViews.h"

#include "platform/image/Resample.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace compose {

namespace {

// The dimmed outside of the frame.
const QColor kDim(0, 0, 0, 120);

// Each resize cursor follows the diagonal or axis its handle moves along. None falls through to
// the cross cursor, which is also used for drawing a new frame.
Qt::CursorShape cursorFor(CropHandle h)
{
    switch (h) {
    case CropHandle::TopLeft:
    case CropHandle::BottomRight:
        return Qt::SizeFDiagCursor;
    case CropHandle::TopRight:
    case CropHandle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case CropHandle::Top:
    case CropHandle::Bottom:
        return Qt::SizeVerCursor;
    case CropHandle::Left:
    case CropHandle::Right:
        return Qt::SizeHorCursor;
    case CropHandle::Inside:
        return Qt::SizeAllCursor;
    case CropHandle::None:
        break;
    }
    return Qt::CrossCursor;
}

} // namespace

// --- the photo view -------------------------------------------------------------------------

EditView::EditView(QWidget* parent) : zk::ImageView(parent)
{
    // Mouse tracking lets pointerMoved and the handle cursors work without a button held down.
    viewport()->setMouseTracking(true);
}

// Switching the tool either way drops any drag in progress, so a half-done drag never carries over
// into the other mode. The frame itself is kept.
void EditView::setFrameTool(bool on)
{
    frameTool_ = on;
    framing_ = false;
    grabbed_ = CropHandle::None;
    drawing_ = false;
    viewport()->setCursor(on ? Qt::CrossCursor : Qt::OpenHandCursor);
    viewport()->update();
}

// Clamped against the full-size photo rather than the displayed copy, because frame coordinates
// are in full-size pixels.
void EditView::setFrame(std::optional<CropFrame> frame)
{
    const QSize full = fullSize();
    frame_ = frame ? ClampFrame(*frame, full.width(), full.height()) : std::nullopt;
    viewport()->update();
}

void EditView::setSideHandles(bool on)
{
    sideHandles_ = on;
    viewport()->update();
}

// Floors rather than truncates, so points left of or above the photo give negative pixels. For
// example, -0.5 becomes -1 instead of 0.
QPoint EditView::photoPixel(QPointF viewportPoint) const
{
    const QPointF p = toPhoto(viewportPoint);
    return {int(std::floor(p.x())), int(std::floor(p.y()))};
}

void EditView::paintEvent(QPaintEvent* event)
{
    zk::ImageView::paintEvent(event);
    // Without a photo, with the tool off or without a frame, only the base view is drawn.
    if (isEmpty() || !frameTool_ || !frame_)
        return;
    const QSize full = fullSize();
    // Both rectangles are mapped from photo coordinates to viewport coordinates, so the overlay
    // follows zoom and scrolling.
    const QRectF photo(fromPhoto({0, 0}), fromPhoto(QPointF(full.width(), full.height())));
    const QRectF frame(fromPhoto(QPointF(frame_->x1, frame_->y1)), fromPhoto(QPointF(frame_->x2, frame_->y2)));
    QPainter p(viewport());
    // The photo outside the frame dimmed.
    const QRegion outside = QRegion(photo.toAlignedRect()).subtracted(QRegion(frame.toRect()));
    // A QRegion iterates as non-overlapping rectangles. Each dimmed area is therefore filled once,
    // and the translucent dimming stays even.
    for (const QRect& r : outside)
        p.fillRect(r, kDim);
    // The frame: a white line under a dashed black one.
    p.setPen(QPen(Qt::white, 1));
    // Drawing one pixel smaller keeps the right and bottom lines inside the frame. White shows
    // between the black dashes drawn over it.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    // The handles: white circles ringed in black; the side ones only when asked for.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    const QPointF c = frame.center();
    QList<QPointF> spots{frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()};
    if (sideHandles_)
        spots << QPointF(c.x(), frame.top()) << QPointF(frame.right(), c.y()) << QPointF(c.x(), frame.bottom())
              << QPointF(frame.left(), c.y());
    for (const QPointF& s : spots)
        p.drawEllipse(s, kHandleRadius, kHandleRadius);
}

void EditView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    // pressed_ is set for every button, including presses passed to the base view, so any press
    // followed by a release emits clicked.
    if (!frameTool_ || isEmpty() || event->button() != Qt::LeftButton) {
        zk::ImageView::mousePressEvent(event);
        return;
    }
    framing_ = true;
    const QPointF at = toPhoto(event->position());
    from_ = photoPixel(event->position());
    // The grab reach is the handle radius plus 3 screen pixels, turned into photo pixels. At a
    // zoom() of 200 this is (5 + 3) * 100 / 200 = 4 photo pixels.
    const double reach = (kHandleRadius + 3) * 100.0 / zoom();
    grabbed_ = frame_ ? CropHandleAt(*frame_, at.x(), at.y(), reach, sideHandles_) : CropHandle::None;
    // A press that hits no handle starts a new frame from this pixel. A press on a handle or
    // inside the frame copies the frame, so each move is computed from the start rather than added
    // up step by step.
    drawing_ = grabbed_ == CropHandle::None;
    if (drawing_)
        frame_.reset(); // a new frame starts here
    else
        startFrame_ = *frame_;
    // Emitted after the old frame was dropped, so a listener may put a default frame in place
    // before the first move.
    emit frameChanging();
    viewport()->update();
}

void EditView::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer is reported in every mode, before the tool check.
    if (!isEmpty())
        emit pointerMoved(toPhoto(event->position()));
    if (!frameTool_ || isEmpty()) {
        zk::ImageView::mouseMoveEvent(event);
        return;
    }
    const QPoint p = photoPixel(event->position());
    const QSize full = fullSize();
    // With no drag in progress only the cursor changes, showing what a press at this point would
    // grab.
    if (!framing_) {
        const QPointF at = toPhoto(event->position());
        const double reach = (kHandleRadius + 3) * 100.0 / zoom();
        viewport()->setCursor(
            cursorFor(frame_ ? CropHandleAt(*frame_, at.x(), at.y(), reach, sideHandles_) : CropHandle::None));
        return;
    }
    // A new frame is drawn from the start pixel to the current one. A move shifts startFrame_ by
    // the pointer's offset: a drag from (10, 10) to (15, 12) shifts it by (5, 2). A resize brings
    // the grabbed handle of startFrame_ to the current pixel. All three respect the aspect lock
    // and the photo size.
    if (drawing_)
        frame_ = DragCropFrame(from_.x(), from_.y(), p.x(), p.y(), keepAspect_, aspect_, full.width(), full.height());
    else if (grabbed_ == CropHandle::Inside)
        frame_ = ShiftCropFrame(startFrame_, p.x() - from_.x(), p.y() - from_.y(), full.width(), full.height());
    else
        frame_ =
            ResizeCropFrame(startFrame_, grabbed_, p.x(), p.y(), keepAspect_, aspect_, full.width(), full.height());
    viewport()->update();
}

void EditView::mouseReleaseEvent(QMouseEvent* event)
{
    // clicked is emitted after the frame handling, for any button that went down on the view, even
    // when the release ended a frame drag.
    const bool wasPressed = pressed_;
    pressed_ = false;
    // Only a left-button release ends a frame drag; every other release goes to the base view.
    if (framing_ && event->button() == Qt::LeftButton) {
        framing_ = false;
        grabbed_ = CropHandle::None;
        drawing_ = false;
        emit frameChanged();
    } else {
        zk::ImageView::mouseReleaseEvent(event);
    }
    if (wasPressed)
        emit clicked();
}

// --- the loupe ------------------------------------------------------------------------------

LoupeView::LoupeView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    // Tracking lets moved reach the editor without a button held down, which keeps its hover
    // handling working.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void LoupeView::setPicture(const QImage& picture)
{
    picture_ = picture;
    // Drops the cached tile and clamps the offset again, because a new picture may be smaller than
    // the old scroll position allows.
    pictureChanged();
    setOffset(offset_);
}

void LoupeView::clearPicture()
{
    setPicture(QImage());
}

void LoupeView::pictureChanged()
{
    tile_ = QImage();
    tileSource_ = QRect();
    update();
}

void LoupeView::setZoom(int percent)
{
    // Kept at 1 percent or more, so the divisions by zoom_ in pixelAt and paintEvent never divide
    // by zero.
    zoom_ = std::max(1, percent);
    pictureChanged();
    setOffset(offset_);
}

void LoupeView::setOffset(QPoint offset)
{
    // Kept within the enlarged picture, as a scrolled view keeps its scroll bars.
    const int w = picture_.width() * zoom_ / 100;
    const int h = picture_.height() * zoom_ / 100;
    const QPoint kept(std::clamp(offset.x(), 0, std::max(0, w - width())),
                      std::clamp(offset.y(), 0, std::max(0, h - height())));
    // An offset that clamping leaves unchanged skips the repaint. For example, a 300-pixel-wide
    // picture at 200 % is 600 wide, and in a 250-wide loupe x stays within 0 to 350.
    if (kept == offset_)
        return;
    offset_ = kept;
    update();
}

// Top left of the enlarged picture in the loupe: centred when it is smaller.
static QPoint loupeOrigin(QSize view, QSize shown, QPoint offset)
{
    // Each axis is handled on its own. It is centred when the enlarged picture fits, otherwise
    // shifted by the offset. For example, 60 shown pixels in a 100-wide view start at x 20.
    return {shown.width() <= view.width() ? (view.width() - shown.width()) / 2 : -offset.x(),
            shown.height() <= view.height() ? (view.height() - shown.height()) / 2 : -offset.y()};
}

QPoint LoupeView::pixelAt(QPoint point) const
{
    const QSize shown = picture_.size() * zoom_ / 100;
    const QPoint o = loupeOrigin(size(), shown, offset_);
    // Reverses the origin mapping. At zoom 200 with origin 0, loupe x 7 is picture pixel floor(7 *
    // 100 / 200) = 3, and a point just left of the picture gives -1.
    return {int(std::floor((point.x() - o.x()) * 100.0 / zoom_)), int(std::floor((point.y() - o.y()) * 100.0 / zoom_))};
}

void LoupeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (picture_.isNull())
        return;
    // Only the visible part is resampled, never the whole picture.
    const double z = zoom_ / 100.0;
    const QSize shown = picture_.size() * zoom_ / 100;
    const QPoint o = loupeOrigin(size(), shown, offset_);
    // The part of the picture in view, with a margin for the kernel's reach.
    const int margin = 3;
    // Starts at the picture pixel under the loupe's top-left corner and covers the loupe's size in
    // picture pixels. It is widened by the margin on each side plus one pixel, then cut to the
    // picture.
    const QRect source =
        QRect(int(std::floor(-o.x() / z)) - margin, int(std::floor(-o.y() / z)) - margin,
              int(std::ceil(width() / z)) + 2 * margin + 1, int(std::ceil(height() / z)) + 2 * margin + 1)
            .intersected(picture_.rect());
    if (source.isEmpty())
        return;
    // Resampled only when the cache was dropped or the visible part moved. A repaint at the same
    // scroll position and zoom reuses the tile.
    if (tile_.isNull() || tileSource_ != source) {
        const QImage part = picture_.copy(source);
        const QSize size(int(std::lround(part.width() * z)), int(std::lround(part.height() * z)));
        tile_ = zk::resample(part, size, zk::ResampleKernel::Lanczos3);
        // When the resampler returns a null image, Qt's smooth scaling of the same part is used
        // instead.
        if (tile_.isNull())
            tile_ = part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        tileSource_ = source;
    }
    // Placed where its source corner falls in the loupe: the origin plus the source position times
    // the zoom.
    p.drawImage(QPoint(o.x() + int(std::lround(source.x() * z)), o.y() + int(std::lround(source.y() * z))), tile_);
}

void LoupeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size changes how far the view may scroll, so the offset is clamped again.
    setOffset(offset_);
}

void LoupeView::mousePressEvent(QMouseEvent* event)
{
    // Mouse positions are reported as picture pixels, so the editor never deals with loupe
    // coordinates.
    emit pressed(pixelAt(event->position().toPoint()));
}

void LoupeView::mouseMoveEvent(QMouseEvent* event)
{
    emit moved(pixelAt(event->position().toPoint()));
}

void LoupeView::mouseReleaseEvent(QMouseEvent*)
{
    emit released();
}

void LoupeView::enterEvent(QEnterEvent*)
{
    emit entered();
}

void LoupeView::leaveEvent(QEvent*)
{
    emit left();
}

} // namespace compose
