/*
 * Shows one QImage scaled by a zoom, given in percent of the photo's full size; that size may be
 * larger than the pixels held. The layout is worked out each time rather than stored.
 * displayedSize comes from full_ and zoom_, the scroll ranges come from that and the viewport, and
 * origin comes from both. So each change of image, zoom or size calls updateScrollBars and
 * repaints. A reduced picture is smoothed once per displayed size and kept in reduced_; an
 * enlarged one draws only its visible part.
 */
#include "platform/ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zk {

namespace {
// Zoom change of one wheel step, in percentage points.
constexpr double kWheelStep = 8.0;
} // namespace

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent), background_(Qt::white)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::OpenHandCursor);
}

void ImageView::setImage(const QImage& image, QSize fullSize)
{
    image_ = image;
    // Example: a 1000x750 image given a full size of 4000x3000 keeps 4000x3000; an empty fullSize
    // takes 1000x750; a null image leaves full_ empty.
    full_ = image.isNull() ? QSize() : (fullSize.isEmpty() ? image.size() : fullSize);
    // The old reduced copy belongs to the old image, so paintEvent must rebuild it.
    reduced_ = QImage();
    updateScrollBars();
    viewport()->update();
}

void ImageView::clear()
{
    setImage(QImage());
}

QSize ImageView::displayedSize() const
{
    if (isEmpty())
        return {};
    const double scale = zoom_ / 100.0;
    // Example: a full size of 4000x3000 at 2.5 % gives 100x75. Each side is at least one pixel, so
    // a tiny photo at 1 % never vanishes.
    return QSize(std::max(1, int(std::lround(full_.width() * scale))),
                 std::max(1, int(std::lround(full_.height() * scale))));
}

QPointF ImageView::toPhoto(QPointF viewportPoint) const
{
    return (viewportPoint - QPointF(origin())) / (zoom_ / 100.0);
}

QPointF ImageView::fromPhoto(QPointF photoPoint) const
{
    return photoPoint * (zoom_ / 100.0) + QPointF(origin());
}

void ImageView::setZoom(double percent)
{
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == zoom_)
        return;
    // The photo point at the centre of the view, in full-size pixels.
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    const QPointF atCentre = (centre - QPointF(origin())) / (zoom_ / 100.0);

    // The centre point was taken at the old zoom; from here on the new zoom applies.
    zoom_ = percent;
    reduced_ = QImage();
    // Ranges are set for the new zoom before the values, so the values are not clamped to the old,
    // smaller range.
    updateScrollBars();
    const QPointF shown = atCentre * (zoom_ / 100.0);
    // Example: a view of 800x600 with origin (-100,-50) at 100 % has the photo point (500,350) at
    // its centre. At 200 % that point is shown at (1000,700), so the scroll values become
    // (600,400).
    horizontalScrollBar()->setValue(int(std::lround(shown.x() - centre.x())));
    verticalScrollBar()->setValue(int(std::lround(shown.y() - centre.y())));
    viewport()->update();
    emit zoomChanged(zoom_);
}

double ImageView::fittedZoom() const
{
    if (isEmpty())
        return zoom_;
    const QSize box = maximumViewportSize();
    if (box.isEmpty())
        return zoom_;
    // Example: a box of 800x600 and a photo of 4000x2000 give min(0.2, 0.3), which is 20 %. The
    // box is the viewport without scroll bars, so the fitted photo needs none.
    const double scale = std::min(double(box.width()) / full_.width(), double(box.height()) / full_.height());
    return std::clamp(scale * 100.0, kMinZoom, kMaxZoom);
}

void ImageView::fit()
{
    setZoom(fittedZoom());
    // After fitting, the view starts at the photo's top left corner.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void ImageView::setBackground(const QColor& colour)
{
    background_ = colour;
    viewport()->update();
}

void ImageView::updateScrollBars()
{
    QSize view = viewport()->size();
    const QSize shown = displayedSize();
    // A photo that fits the view without scroll bars needs none, even while
    // bars shown for a larger zoom still take their room.
    const QSize whole = maximumViewportSize();
    if (shown.width() <= whole.width() && shown.height() <= whole.height())
        view = whole;
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
    // Example: shown 1000x800 in a viewport of 780x580 gives ranges of 0..220 on both bars; a
    // photo smaller than the view gets a range of 0..0.
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
}

QPoint ImageView::origin() const
{
    const QSize view = viewport()->size();
    const QSize shown = displayedSize();
    // Each axis is centred when the photo fits along it, and otherwise follows its scroll bar.
    const int x = shown.width() <= view.width() ? (view.width() - shown.width()) / 2 : -horizontalScrollBar()->value();
    const int y =
        shown.height() <= view.height() ? (view.height() - shown.height()) / 2 : -verticalScrollBar()->value();
    return {x, y};
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), background_);
    if (isEmpty())
        return;
    const QSize shown = displayedSize();
    const QRect target(origin(), shown);
    // Reduced or enlarged is judged against the pixels held, not the full size. A 1000x750 image
    // of a 4000x3000 photo at 50 % is shown at 2000x1500, so it takes the enlarged path.
    if (shown.width() < image_.width() || shown.height() < image_.height()) {
        // Reduced: smooth the whole picture down once per zoom.
        if (reduced_.size() != shown)
            reduced_ = image_.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawImage(target.topLeft(), reduced_);
        return;
    }
    // Enlarged: draw only the part in view, filtered.
    const QRect visible = target.intersected(viewport()->rect());
    if (visible.isEmpty())
        return;
    const double sx = double(image_.width()) / shown.width();
    const double sy = double(image_.height()) / shown.height();
    // The source rectangle is the visible part mapped back into image pixels. With sx = 0.5, a
    // visible area starting 200 px into the target starts 100 px into the image.
    const QRectF source((visible.x() - target.x()) * sx, (visible.y() - target.y()) * sy, visible.width() * sx,
                        visible.height() * sy);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(visible), image_, source);
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ImageView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || isEmpty()) {
        // Ignored so that a parent can take the wheel.
        event->ignore();
        return;
    }
    // Each notch moves the zoom by the same step whatever its delta. setZoom clamps the result, so
    // 4 % minus a step stays at 1 %.
    setZoom(zoom_ + (delta > 0 ? kWheelStep : -kWheelStep));
    event->accept();
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    dragFrom_ = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - dragFrom_;
    dragFrom_ = at;
    // Dragging right by 10 px lowers the scroll value by 10, so the photo follows the hand;
    // setValue clamps to the range.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        viewport()->setCursor(Qt::OpenHandCursor);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

} // namespace zk
