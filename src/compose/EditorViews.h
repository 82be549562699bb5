#pragma once
// The photo editor's two views: the photo with its crop frame, and the loupe of
// red-eye reduction.
#include "compose/rules/CropFrame.h"
#include "platform/ui/ImageView.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace compose {

// The photo view `Image`. With the frame tool on, dragging on the photo draws a
// new frame, dragging the frame moves it and dragging a handle resizes it; the
// photo outside the frame is dimmed. Without it the view behaves as any image
// view. Either way it reports the pointer over the photo and clicks.
class EditView : public zk::ImageView {
    Q_OBJECT
public:
    explicit EditView(QWidget* parent = nullptr);

    void setFrameTool(bool on);
    bool frameTool() const { return frameTool_; }
    // The frame, clamped to the photo (none when nothing of it is left).
    void setFrame(std::optional<CropFrame> frame);
    const std::optional<CropFrame>& frame() const { return frame_; }
    void setKeepAspect(bool on) { keepAspect_ = on; }
    bool keepAspect() const { return keepAspect_; }
    void setAspect(float aspect) { aspect_ = aspect; }
    void setSideHandles(bool on);
    bool sideHandles() const { return sideHandles_; }

    // The handles' radius on the screen, in pixels.
    static constexpr int kHandleRadius = 5;

signals:
    // The photo point under the pointer (full-size pixels), whenever it moves.
    void pointerMoved(QPointF photoPoint);
    // A press and release of any button on the view.
    void clicked();
    // A drag of the frame tool begins (the frame may just have been removed).
    void frameChanging();
    // A drag of the frame tool ended.
    void frameChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint photoPixel(QPointF viewportPoint) const;

    bool frameTool_ = false;
    std::optional<CropFrame> frame_;
    bool keepAspect_ = false;
    float aspect_ = 1;
    bool sideHandles_ = true;
    // The drag in progress.
    CropHandle grabbed_ = CropHandle::None;
    bool drawing_ = false;
    bool pressed_ = false; // a button went down on the view
    bool framing_ = false; // the left button drags the frame
    QPoint from_;          // photo pixel where the drag began
    CropFrame startFrame_; // the frame when it began
};

// The loupe `Prev`: its own copy of the photo at 200 %, smoothed with Lanczos-3,
// scrolled so that a chosen photo pixel sits near its middle.
class LoupeView : public QWidget {
    Q_OBJECT
public:
    explicit LoupeView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void clearPicture();
    // The picture the brush paints into; call pictureChanged() afterwards.
    QImage& picture() { return picture_; }
    void pictureChanged();

    int zoom() const { return zoom_; }
    void setZoom(int percent);
    // The scroll offsets, in screen pixels of the zoomed picture, kept within it.
    void setOffset(QPoint offset);
    QPoint offset() const { return offset_; }
    // The picture pixel under a point of the loupe.
    QPoint pixelAt(QPoint point) const;

signals:
    void pressed(QPoint pixel);
    void moved(QPoint pixel);
    void released();
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage picture_;
    int zoom_ = 200;
    QPoint offset_;
    // The enlarged part last drawn, and the picture rectangle it shows.
    QImage tile_;
    QRect tileSource_;
};

} // namespace compose
