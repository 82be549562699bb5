#pragma once
// The photo preview "Podgląd": one view (a photo of a folder or of the order)
// or two views side by side (the photo with corrected colours on the left,
// the photo as it is on the right).
#include "platform/ui/Form.h"

#include <QList>
#include <QPoint>
#include <QString>

class QLabel;
class TWCButton;
namespace zk {
class ImageView;
}

class TFPrev : public zk::Form {
    Q_OBJECT
public:
    explicit TFPrev(QWidget* parent = nullptr);

    zk::ImageView* Image = nullptr;  // left, fills what Panel1 leaves
    QWidget* Panel1 = nullptr;       // right pane
    zk::ImageView* Image2 = nullptr; // on Panel1; hidden at first
    QWidget* Border2 = nullptr;      // bottom bar
    QLabel* Label1 = nullptr;        // under the left view
    QLabel* Label2 = nullptr;        // under the right view
    TWCButton* ZoomIn = nullptr;
    TWCButton* ZoomOut = nullptr;
    TWCButton* WrocBtn = nullptr;
    QWidget* Panel2 = nullptr;      // the second button group, hidden at first
    TWCButton* WCButton3 = nullptr; // zoom in
    TWCButton* WCButton2 = nullptr; // zoom out
    TWCButton* WCButton1 = nullptr; // back

    // Loads a photo into Image, decoded at the scale that fits the view area
    // (a large JPEG through DCT scaling); the zoom stays relative to the full
    // photo. A photo that cannot be read leaves both views empty: false.
    bool LoadPhoto(const QString& path);

    // The main window's layout: one view and the second button group.
    void showOneView();
    // The format window's layout: both views, both labels, the first group.
    void showTwoViews();

    // The size of the area the views share.
    QSize viewArea() const;

public slots:
    void ZoomInClick();
    void ZoomOutClick();
    void DodajBtnClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    // Builds one group of the three buttons and their labels; returns its widgets.
    QList<QWidget*> makeGroup(QWidget* parent, TWCButton*& in, TWCButton*& out, TWCButton*& back,
                              const QString& suffix);

    QList<QWidget*> group1_; // ZoomIn, ZoomOut, WrocBtn and their labels, placed from their layout positions
    QList<QPoint> group1At_;
};

// The one instance, created at start-up by the main window.
extern TFPrev* FPrev;
