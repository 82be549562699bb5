#pragma once
// The gadget designer: the customer lays the order's photos under the lab's
// designs (a design picture whose mask leaves a window for the photo), moves
// and zooms them, and "zatwierdź" makes products: items of `Zrobione` with a
// quantity and a price, which "dalej" sends as the order.
#include "compose/EditorHost.h"
#include "compose/rules/Gadget.h"
#include "platform/ui/Form.h"

#include <QImage>
#include <QListWidget>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollBar;
class QTimer;
class TFEdit;
class TWCButton;
namespace zk {
class ThumbList;
}

// The designer's layered view: layer 0 the design picture, layer 1 the photo
// at its position (design pixels, may be negative), layer 2 the design again
// with the mask as its opacity. Everything is cut to layer 0's rectangle and
// the whole is fitted to the view. The mouse drags the photo layer.
class GadgetView : public QWidget {
    Q_OBJECT
public:
    struct Layer {
        QImage image;
        QImage alpha; // Grayscale8 opacity at the image's size, or null: opaque
        QPoint position;
        bool locked = false;
    };

    explicit GadgetView(QWidget* parent = nullptr);

    Layer& layer(int i) { return layers_[size_t(i)]; }
    const Layer& layer(int i) const { return layers_[size_t(i)]; }
    // Empties all three layers.
    void clearLayers();
    void redraw();
    // The design's rectangle on the screen.
    QRect designRect() const;

signals:
    void doubleClicked();
    void layerMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double scale() const;
    void makeDesignOnTop();
    std::vector<Layer> layers_{3};
    QImage designOnTop_; // layer 2 with its opacity
    std::pair<qint64, qint64> designKey_{0, 0};
    bool dragging_ = false;
    QPoint dragFrom_;
    QPoint positionFrom_;
};

// A category of `Kategorie`: its two pictures.
struct GadgetCategory {
    QImage NormalPicture;
    QImage SelectedPicture;
};

// What the designer's "dalej" needs of the rest of the order's road. The
// program implements it over its own windows.
class GadgetOrderRoad {
public:
    virtual ~GadgetOrderRoad() = default;
    // The notice that there is nothing to send.
    virtual void noProducts() = 0;
    // The service chooser's gadget category, 1 to 3.
    virtual int serviceKind() const = 0;
    virtual void setPaperCode(int code) = 0;
    // The pick-up window without its disc and border controls (shown again
    // afterwards, whatever the outcome); its route: 2 sends.
    virtual int pickUp() = 0;
    // True when the customer is logged in, after the login window if needed;
    // false after the notice that a login is needed.
    virtual bool logIn() = 0;
    // The sending window without the archive copy; the login is cleared
    // afterwards. True when the send finished.
    virtual bool send() = 0;
    virtual void showMainWindow() = 0;
};

// The designer is also the photo editor's host for its own list: the editor
// edits the selected photo of `Multi` without a TOpis, and its crop is always
// dynamic with the photo's own ratio.
class TFGadzety : public zk::Form, public EditorHost {
    Q_OBJECT
public:
    explicit TFGadzety(QWidget* parent = nullptr);
    ~TFGadzety() override;

    void setRoad(std::unique_ptr<GadgetOrderRoad> road);
    // Opens the photo editor on the selected photo of `Multi`; the editor
    // runs MultiClick after it has saved. Nothing happens while it is unset.
    std::function<void()> EditorOpener;
    // Makes `editor` the one "edycja" opens (with FromDesigner set) and this
    // window its designer host.
    void AttachEditor(TFEdit* editor);

    // --- EditorHost ----------------------------------------------------------
    zk::ThumbList* editorList() override { return Multi; }
    bool editorItemsHaveOpis() const override { return false; }
    float editorCropAspect() const override { return 0; }
    void setEditorCropAspect(float) override {}
    bool editorForcedFormat() const override { return false; }
    int editorServiceKind() const override;
    // The saved copy is placed on the design again.
    void editorSaved(int) override { MultiClick(); }

    // Reads the designs and categories of `folder` (the program's "Gadzety"
    // folder unless a test says otherwise); the first showing reads them.
    void LoadCatalogue(const QString& folder);

    // --- members -----------------------------------------------------------------
    std::vector<GadgetDesign> DesignList;
    QImage PhotoBuffer;
    QImage ProductBuffer;
    QString DesignFormat;
    QString DesignGroup;
    QString DesignFirstPrice;
    QString DesignNextPrice;
    int MoveDirection = 0;
    int RepeatTicks = 0;
    bool ProcIdle = false;
    bool DesignerReady = false;

    // --- controls ----------------------------------------------------------------
    QListWidget* Kategorie = nullptr;
    QWidget* Panel3 = nullptr;      // the list area
    zk::ThumbList* Multi = nullptr; // the main window's order list while shown
    zk::ThumbList* Wzory = nullptr;
    zk::ThumbList* Zrobione = nullptr;
    TWCButton* Minus = nullptr;
    TWCButton* Plus = nullptr;
    QLineEdit* Kopie = nullptr;
    TWCButton* WidacMotywy = nullptr;
    TWCButton* WidacZdjecia = nullptr;
    TWCButton* WidacZrobione = nullptr;
    TWCButton* UsunBtn = nullptr;
    QLabel* Label15 = nullptr;
    GadgetView* IMG = nullptr;
    QScrollBar* Zoom = nullptr;
    QScrollBar* Rotate = nullptr;
    TWCButton* WCButton8 = nullptr;  // left
    TWCButton* WCButton9 = nullptr;  // right
    TWCButton* WCButton10 = nullptr; // up
    TWCButton* WCButton7 = nullptr;  // down
    TWCButton* ObrotO90 = nullptr;
    TWCButton* EdycjaBtn = nullptr;
    TWCButton* WCButton1 = nullptr; // "tekst"
    TWCButton* ZatwierdzBtn = nullptr;
    TWCButton* DalejBtn = nullptr;
    TWCButton* WrocBtn = nullptr;
    QProgressBar* BarMulti = nullptr;
    QTimer* Timer1 = nullptr;

    // The design shown in `Wzory`'s selected item; nullptr when none.
    const GadgetDesign* selectedDesign() const;

public slots:
    void FormResize() {}
    void KategorieClick();
    void KategorieDrawItem(QPainter& painter, int index, const QRect& rect, bool selected);
    void WzoryClick();
    void MultiClick();
    void WCButton8MouseDown();
    void WCButton9MouseDown();
    void WCButton10MouseDown();
    void WCButton7MouseDown();
    void WCButton8MouseUp();
    void WCButton8MouseLeave();
    void Timer1Timer();
    void ZoomChange();
    void ObrotBtnClick();
    void EdycjaBtnClick();
    void IMGDblClick();
    void WCButton1Click() {}
    void ZatwierdzBtnClick();
    void ZrobioneClick();
    void PlusClick();
    void MinusClick();
    void KopieChange();
    void UsunBtnClick();
    void WidacMotywyClick();
    void WidacZdjeciaClick();
    void WidacZrobioneClick();
    void DalejBtnClick();
    void WrocBtnClick();
    void ProcProgress(int percent);
    void ProcFinishWork();

protected:
    void FormShow() override;
    void FormClose(zk::CloseAction& action) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void layoutLists();
    void startMove(int direction);
    // The photo layer at `size` from PhotoBuffer (fast linear filter).
    void photoLayerAt(QSize size);
    void unbindMulti();
    // Makes the product of the photo layer; false after its message.
    bool makeProduct();
    void removeTempFiles(const QString& pattern);

    std::unique_ptr<GadgetOrderRoad> road_;
    std::vector<GadgetCategory> categories_;
    bool catalogueLoaded_ = false;
    std::vector<QMetaObject::Connection> multiBindings_;
    // Why the photo layer is empty after a placement: the message "zatwierdź"
    // gives.
    QString photoProblem_;
    // The zoom position the photo layer was last made at.
    int zoomShown_ = 0;
    QImage designAlpha_; // the design's mask as Grayscale8, at the design's size
};

// The one instance, created at start-up by the main window.
extern TFGadzety* FGadzety;
