#pragma once
// The two picture views of the calendar and card composer: the photo with a
// selection the customer draws, moves and resizes, and the composition of
// background, photo and template in layers.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <vector>

// The photo fitted to the view (enlarged or reduced, centred), with a
// selection in the photo's own pixels. With the left button the customer
// draws a new selection outside the present one, moves it from inside and
// resizes it from its edges and corners; it always stays on the photo.
class KalPhotoView : public QWidget {
    Q_OBJECT
public:
    explicit KalPhotoView(QWidget* parent = nullptr);

    void setPhoto(const QImage& photo);
    void clear();
    const QImage& photo() const { return photo_; }
    bool isEmpty() const { return photo_.isNull(); }

    // Empty when there is none.
    QRect selection() const { return selection_; }
    // Kept inside the photo.
    void setSelection(const QRect& selection);

    // Where the photo lies in the view.
    QRect photoRect() const;
    // A view point in photo pixels, and a photo rectangle in the view.
    QPoint toPhoto(const QPoint& viewPoint) const;
    QRect toView(const QRect& photoRect) const;

    void setBackground(const QColor& colour);

signals:
    void selectionChanged(const QRect& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What a press grabbed: edges as bits, or the whole selection, or a new one.
    enum Grip { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8, Move = 16, Draw = 32 };
    int gripAt(const QPoint& viewPoint) const;
    void updateCursor(const QPoint& viewPoint);

    QImage photo_;
    QImage reduced_; // the photo smoothed to its size in the view
    QRect selection_;
    QColor background_;
    int grip_ = None;
    QPoint pressedAt_; // in photo pixels
    QRect pressedSelection_;
};

// The composition in layers, fitted to the view; the mouse does nothing here.
// Layer 0 is the background, layer 1 the photo, layer 2 the template with
// its mask as opacity; every layer is cut to the background's rectangle.
class KalCompositionView : public QWidget {
    Q_OBJECT
public:
    struct Layer {
        QImage image;
        QImage alpha; // Grayscale8 opacity, or null for an opaque layer
        QPoint position;
        bool locked = false; // the mouse cannot move it (no layer moves by mouse here)
    };

    explicit KalCompositionView(QWidget* parent = nullptr);

    int layerCount() const { return int(layers_.size()); }
    Layer& layer(int i) { return layers_.at(size_t(i)); }
    const Layer& layer(int i) const { return layers_.at(size_t(i)); }
    // Returns the new layer's index.
    int addLayer(bool locked);
    // The background layer stays.
    void removeLayer(int i);
    // The background emptied and every layer above it removed.
    void clear();

    // The three layers merged and cut to the background's rectangle; null
    // unless there are three layers and a background.
    QImage merged() const;

    // While suspended, redraw() changes nothing on the screen.
    void setPaintingSuspended(bool on);
    // Builds the picture shown from the layers, fitted to the view.
    void redraw();
    // The picture shown now, at its size in the view.
    const QImage& shown() const { return shown_; }
    void setBackground(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A layer's picture at the view's scale, kept while the picture and the scale stay.
    struct Scaled {
        qint64 key = 0;
        QSize size;
        QImage image;
    };
    static const QImage& scaledOnce(Scaled& cache, const QImage& image, QSize size);

    std::vector<Layer> layers_;
    bool suspended_ = false;
    QImage shown_;
    QColor background_;
    Scaled backgroundCache_, photoCache_, templateCache_, alphaCache_;
};
