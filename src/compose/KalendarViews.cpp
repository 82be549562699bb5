/*
 * Implements the two composer views. KalPhotoView maps between view pixels and photo pixels
 * through photoRect, the photo fitted and centred, and turns left-button drags into selection
 * changes. A press records the grip, the press point and the selection, and each move rebuilds the
 * selection from those three values. KalCompositionView keeps a layer vector whose background
 * layer 0 cannot be removed. redraw() scales each layer to the fitted box, caching each scaled
 * picture, and merges them with MergeLayers, the rule merged() applies at full size. paintEvent
 * only draws the last result, so redraw must follow any change to the layers.
 */
#include "compose/KalendarViews.h"

#include "compose/rules/ComposeImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// How near an edge a press grabs it, in view pixels.
constexpr int kGripReach = 5;
// The side of the square handle drawn at each selection corner, in view pixels; handles are only
// drawn, and grabbing uses kGripReach.
constexpr int kHandle = 6;

// `size` fitted into `box`, centred, enlarged or reduced; each side at least 1.
QRect fitted(QSize size, const QRect& box)
{
    if (size.isEmpty() || box.isEmpty())
        return {};
    // The smaller ratio keeps the aspect: 400x300 into a 200x200 box gives scale 0.5, so it is
    // shown at 200x150, offset (0,25).
    const double scale = std::min(double(box.width()) / size.width(), double(box.height()) / size.height());
    const QSize shown(std::max(1, int(std::lround(size.width() * scale))),
                      std::max(1, int(std::lround(size.height() * scale))));
    return QRect(box.topLeft() + QPoint((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown);
}

// Scales the photo layer by the background's view scale; the floor of 1 keeps a tiny photo from
// vanishing.
QSize scaledSize(QSize size, double scale)
{
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

} // namespace

// --- KalPhotoView --------------------------------------------------------------

KalPhotoView::KalPhotoView(QWidget* parent) : QWidget(parent), background_(Qt::white)
{
    setMouseTracking(true);
}

void KalPhotoView::setPhoto(const QImage& photo)
{
    // A new photo drops the cached reduction and the selection; selectionChanged is not emitted
    // here.
    photo_ = photo;
    reduced_ = QImage();
    selection_ = QRect();
    grip_ = None;
    update();
}

void KalPhotoView::clear()
{
    setPhoto(QImage());
}

void KalPhotoView::setSelection(const QRect& selection)
{
    // normalized() flips a rectangle given with a negative size; with no photo the result is
    // empty. An unchanged result emits nothing.
    const QRect kept = selection.normalized().intersected(photo_.rect());
    if (kept == selection_)
        return;
    selection_ = kept;
    update();
    emit selectionChanged(selection_);
}

QRect KalPhotoView::photoRect() const
{
    return fitted(photo_.size(), rect());
}

QPoint KalPhotoView::toPhoto(const QPoint& viewPoint) const
{
    // With a 400x300 photo shown at (0,25) as 200x150, sx is 2, so view point (50,100) becomes
    // (100,150). The clamp allows the one-past-the-end value, so a selection can reach the photo's
    // right and bottom edges.
    const QRect shown = photoRect();
    if (shown.isEmpty())
        return {};
    const double sx = double(photo_.width()) / shown.width();
    const double sy = double(photo_.height()) / shown.height();
    const int x = int(std::lround((viewPoint.x() - shown.x()) * sx));
    const int y = int(std::lround((viewPoint.y() - shown.y()) * sy));
    return {std::clamp(x, 0, photo_.width()), std::clamp(y, 0, photo_.height())};
}

QRect KalPhotoView::toView(const QRect& r) const
{
    const QRect shown = photoRect();
    if (shown.isEmpty() || r.isEmpty())
        return {};
    const double sx = double(shown.width()) / photo_.width();
    const double sy = double(shown.height()) / photo_.height();
    // Both corners are rounded and then subtracted: with the photo above, r (100,150,100,100)
    // gives from (50,100) and to (100,150), a 50x50 rectangle.
    const QPoint from(shown.x() + int(std::lround(r.x() * sx)), shown.y() + int(std::lround(r.y() * sy)));
    const QPoint to(shown.x() + int(std::lround((r.x() + r.width()) * sx)),
                    shown.y() + int(std::lround((r.y() + r.height()) * sy)));
    return QRect(from, QSize(std::max(1, to.x() - from.x()), std::max(1, to.y() - from.y())));
}

void KalPhotoView::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

int KalPhotoView::gripAt(const QPoint& p) const
{
    // No photo grabs nothing, and no selection means a press starts a new one.
    if (photo_.isNull())
        return None;
    const QRect sel = toView(selection_);
    if (sel.isEmpty())
        return Draw;
    const int left = sel.x();
    const int right = sel.x() + sel.width();
    const int top = sel.y();
    const int bottom = sel.y() + sel.height();
    const bool alongX = p.x() >= left - kGripReach && p.x() <= right + kGripReach;
    const bool alongY = p.y() >= top - kGripReach && p.y() <= bottom + kGripReach;
    int grip = None;
    // Left is tested before right and top before bottom, so in a selection narrower than the reach
    // the left or top edge wins; a corner combines one horizontal and one vertical bit.
    if (alongY && std::abs(p.x() - left) <= kGripReach)
        grip |= Left;
    else if (alongY && std::abs(p.x() - right) <= kGripReach)
        grip |= Right;
    if (alongX && std::abs(p.y() - top) <= kGripReach)
        grip |= Top;
    else if (alongX && std::abs(p.y() - bottom) <= kGripReach)
        grip |= Bottom;
    if (grip != None)
        return grip;
    // Away from the edges, a press inside moves the selection and a press outside draws a new one.
    return sel.contains(p) ? Move : Draw;
}

void KalPhotoView::updateCursor(const QPoint& p)
{
    // While dragging, the cursor follows the held grip, not what lies under the pointer.
    const int grip = grip_ != None ? grip_ : gripAt(p);
    // Draw keeps this default, a cross where a new selection would start.
    Qt::CursorShape shape = Qt::CrossCursor;
    if (grip == Move)
        shape = Qt::SizeAllCursor;
    else if (grip == (Left | Top) || grip == (Right | Bottom))
        shape = Qt::SizeFDiagCursor;
    else if (grip == (Right | Top) || grip == (Left | Bottom))
        shape = Qt::SizeBDiagCursor;
    else if (grip & (Left | Right))
        shape = Qt::SizeHorCursor;
    else if (grip & (Top | Bottom))
        shape = Qt::SizeVerCursor;
    else if (grip == None)
        shape = Qt::ArrowCursor;
    setCursor(shape);
}

void KalPhotoView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and any press on an empty view, go to QWidget.
    if (event->button() != Qt::LeftButton || photo_.isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    grip_ = gripAt(p);
    pressedAt_ = toPhoto(p);
    pressedSelection_ = selection_;
    // A new selection clears the old one at once on screen; selectionChanged follows with the
    // first move.
    if (grip_ == Draw) {
        selection_ = QRect();
        update();
    }
}

void KalPhotoView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    updateCursor(p);
    // Mouse tracking delivers moves without a button; those only change the cursor.
    if (grip_ == None || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = toPhoto(p);
    const int width = photo_.width();
    const int height = photo_.height();
    QRect next;
    if (grip_ == Draw) {
        // The rectangle spans from the press to the pointer in any direction, and is empty when
        // the pointer is in the press's row or column.
        next = QRect(QPoint(std::min(pressedAt_.x(), at.x()), std::min(pressedAt_.y(), at.y())),
                     QSize(std::abs(at.x() - pressedAt_.x()), std::abs(at.y() - pressedAt_.y())));
    } else if (grip_ == Move) {
        const QPoint by = at - pressedAt_;
        next = pressedSelection_.translated(by);
        // The moved selection is clamped whole onto the photo: on a photo 400 wide, a selection
        // 100 wide dragged to x 350 stops at x 300.
        next.moveLeft(std::clamp(next.x(), 0, width - next.width()));
        next.moveTop(std::clamp(next.y(), 0, height - next.height()));
    } else {
        int left = pressedSelection_.x();
        int top = pressedSelection_.y();
        int right = left + pressedSelection_.width();
        int bottom = top + pressedSelection_.height();
        // Each grabbed edge stays on the photo and at least one pixel from the opposite edge;
        // edges not grabbed keep their values from the press.
        if (grip_ & Left)
            left = std::clamp(at.x(), 0, right - 1);
        if (grip_ & Right)
            right = std::clamp(at.x(), left + 1, width);
        if (grip_ & Top)
            top = std::clamp(at.y(), 0, bottom - 1);
        if (grip_ & Bottom)
            bottom = std::clamp(at.y(), top + 1, height);
        next = QRect(QPoint(left, top), QSize(right - left, bottom - top));
    }
    // Only a real change repaints and emits, so moves that round to the same pixels stay silent.
    if (next != selection_) {
        selection_ = next;
        update();
        emit selectionChanged(selection_);
    }
}

void KalPhotoView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button keeps a left-button drag going.
    if (event->button() == Qt::LeftButton)
        grip_ = None;
    QWidget::mouseReleaseEvent(event);
}

void KalPhotoView::resizeEvent(QResizeEvent* event)
{
    // The reduction is rebuilt at the new size on the next paint.
    reduced_ = QImage();
    QWidget::resizeEvent(event);
}

void KalPhotoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
    const QRect shown = photoRect();
    if (shown.isEmpty())
        return;
    // The smoothed reduction is made only when its size differs from the shown size; setPhoto
    // nulls it, so a new photo is reduced afresh.
    if (reduced_.size() != shown.size())
        reduced_ = photo_.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(shown.topLeft(), reduced_);
    const QRect sel = toView(selection_);
    if (sel.isEmpty())
        return;
    // A dashed frame that shows on light and dark photos alike, with handles.
    const QRect frame = sel.adjusted(0, 0, -1, -1);
    // White solid under black dashed: the dash gaps show white, so the frame shows on dark and
    // light pixels.
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(frame);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(frame);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    for (const QPoint& corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        p.drawRect(QRect(corner - QPoint(kHandle / 2, kHandle / 2), QSize(kHandle, kHandle)));
}

// --- KalCompositionView --------------------------------------------------------

KalCompositionView::KalCompositionView(QWidget* parent) : QWidget(parent), background_(Qt::white)
{
    // Mouse events pass through to whatever lies beneath; layer 0, the background, exists from
    // construction.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    layers_.push_back(Layer{QImage(), QImage(), QPoint(), true});
}

int KalCompositionView::addLayer(bool locked)
{
    // New layers go on top; merged() and redraw() read index 1 as the photo and 2 as the template.
    layers_.push_back(Layer{QImage(), QImage(), QPoint(), locked});
    return layerCount() - 1;
}

void KalCompositionView::removeLayer(int i)
{
    // Index 0 and any out-of-range index are ignored.
    if (i <= 0 || i >= layerCount())
        return;
    layers_.erase(layers_.begin() + i);
}

void KalCompositionView::clear()
{
    // With an empty background, redraw finds an empty box and shows nothing.
    layers_.resize(1);
    layers_.front().image = QImage();
    layers_.front().alpha = QImage();
    layers_.front().position = QPoint();
    redraw();
}

QImage KalCompositionView::merged() const
{
    // Works at full size, with the photo at its position in background pixels; layers above index
    // 2 are not merged.
    if (layerCount() < 3 || layers_[0].image.isNull())
        return {};
    const Layer& photo = layers_[1];
    const Layer& templ = layers_[2];
    return MergeLayers(layers_[0].image, photo.image, photo.position, templ.image, templ.alpha);
}

void KalCompositionView::setPaintingSuspended(bool on)
{
    // Lifting the suspension does not rebuild the picture; a redraw() call is needed for that.
    suspended_ = on;
}

const QImage& KalCompositionView::scaledOnce(Scaled& cache, const QImage& image, QSize size)
{
    // A null picture resets the cache and yields its empty image.
    if (image.isNull()) {
        cache = Scaled{};
        return cache.image;
    }
    // cacheKey changes when the picture is replaced or altered, so an edited layer is scaled again
    // while an unchanged one is reused.
    if (cache.key != image.cacheKey() || cache.size != size) {
        cache.key = image.cacheKey();
        cache.size = size;
        cache.image =
            image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return cache.image;
}

void KalCompositionView::redraw()
{
    if (suspended_)
        return;
    const QImage& background = layers_.front().image;
    const QRect box = fitted(background.size(), rect());
    if (box.isEmpty()) {
        shown_ = QImage();
        update();
        return;
    }
    // Every layer at the view's scale, merged by the same rule as the saved picture.
    const double scale = double(box.width()) / background.width();
    const QImage base = scaledOnce(backgroundCache_, background, box.size());
    QImage photo;
    QPoint photoAt;
    if (layerCount() > 1 && !layers_[1].image.isNull()) {
        const Layer& l = layers_[1];
        photo = scaledOnce(photoCache_, l.image, scaledSize(l.image.size(), scale));
        photoAt = QPoint(int(std::lround(l.position.x() * scale)), int(std::lround(l.position.y() * scale)));
    }
    QImage templ;
    QImage alpha;
    if (layerCount() > 2) {
        // Template and mask are scaled to the box itself, not by the scale, so they cover the
        // background exactly.
        templ = scaledOnce(templateCache_, layers_[2].image, box.size());
        alpha = scaledOnce(alphaCache_, layers_[2].alpha, box.size());
    }
    shown_ = MergeLayers(base, photo, photoAt, templ, alpha);
    update();
}

void KalCompositionView::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void KalCompositionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fitted box depends on the view's size, so the composition is rebuilt.
    redraw();
}

void KalCompositionView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
    if (shown_.isNull())
        return;
    // shown_ already has the box's size; fitting it again only centres it.
    const QRect box = fitted(shown_.size(), rect());
    p.drawImage(box.topLeft(), shown_);
}
