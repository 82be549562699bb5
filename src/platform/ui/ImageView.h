#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

namespace zk {

// An image view: shows one picture at a zoom in percent, centred when it is
// smaller than the view and scrolled when it is larger. The mouse wheel zooms,
// dragging with the left button scrolls.
//
// The zoom is relative to the photo's full size, which may be larger than the
// pixels held (a JPEG decoded at a reduced scale): 100 % shows the photo at
// its real size whatever scale it was decoded at.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 6400.0;

    explicit ImageView(QWidget* parent = nullptr);

    // fullSize: the photo's real size; empty means the image's own size.
    void setImage(const QImage& image, QSize fullSize = {});
    void clear();
    bool isEmpty() const { return image_.isNull(); }
    const QImage& image() const { return image_; }
    QSize fullSize() const { return full_; }

    double zoom() const { return zoom_; }
    // Clamped to kMinZoom..kMaxZoom; the point at the centre of the view stays there.
    void setZoom(double percent);
    // The zoom at which the whole photo fills the view (enlarged or reduced).
    double fittedZoom() const;
    void fit();

    void setBackground(const QColor& colour);
    QColor background() const { return background_; }

    // The photo's size on the screen at the present zoom.
    QSize displayedSize() const;

    // Between viewport points and points of the photo at its full size.
    QPointF toPhoto(QPointF viewportPoint) const;
    QPointF fromPhoto(QPointF photoPoint) const;

signals:
    void zoomChanged(double percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScrollBars();
    // Top left of the photo in viewport coordinates.
    QPoint origin() const;

    QImage image_;
    QSize full_;
    double zoom_ = 100.0;
    QColor background_;
    QImage reduced_; // the image smoothed down to the displayed size, when smaller
    bool dragging_ = false;
    QPoint dragFrom_;
};

} // namespace zk
