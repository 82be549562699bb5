#pragma once
// The format window: papers, surfaces, formats and copies of an order's photos.
#include "compose/EditorHost.h"
#include "order/rules/FormatCatalogue.h"
#include "order/rules/Order.h"
#include "order/rules/OrderSummary.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <QImage>
#include <QList>

#include <memory>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QVBoxLayout;
class TFPowrot;
class TFZaznacz;
class TWCButton;
struct SummaryRow;
namespace zk {
class ThumbList;
}

class TFWybrane;

// Where the format window's "dalej", "wróć" and closing lead. The format
// window owns this interface; the program implements it over the pick-up
// window, the disc window, the send's windows and the main window.
class FormatOrderRoad {
public:
    virtual ~FormatOrderRoad() = default;
    // "dalej" once the window's own checks passed: the pick-up window, then
    // the disc window or the send, and after a finished send its clean-up
    // (ClearSentOrder, the main window, the window closed).
    virtual void next(TFWybrane& window) = 0;
    // The way back: the main window is shown again.
    virtual void showMainWindow() = 0;
    // The customer ends the program from the format window.
    virtual void endProgram() = 0;
};

class TFWybrane : public zk::Form, public EditorHost {
    Q_OBJECT
public:
    explicit TFWybrane(QWidget* parent = nullptr);
    ~TFWybrane() override;

    // --- the order -----------------------------------------------------------
    int PaperCode = PaperAgfa; // the order's paper, printing device or product
    // The service kind of the order (0 prints, 4 photo book, 1 to 3 gadget
    // categories), copied from the service chooser when the order starts.
    int ServiceKind = ServicePrints;
    bool DefaultProfile = false;   // the ICC profile is wanted for the order's photos
    bool ApplyToAll = false;       // format and copies changes go to every photo
    bool FormatSelectLock = false; // the window itself highlights a format
    bool OrderSent = false;        // the order was sent: closing asks nothing
    bool GoingBack = false;        // the customer went back: closing asks nothing
    float CropAspect = 0.0f;       // the crop shape handed to the photo editor
    QImage ProfileIcon;            // drawn over the thumbnails of photos with a profile
    QImage AutoLevelsIcon;         // drawn over the thumbnails of photos with automatic levels
    FormatCatalogue XML;           // "formaty.xml" as read at the last activation

    // The order list while it is in this window (the main window's list); null
    // while it is not.
    zk::ThumbList* Multi = nullptr;

    // --- controls ------------------------------------------------------------
    QWidget* Border3 = nullptr;        // holds the order list
    QWidget* Border4 = nullptr;        // the surface panel
    QLabel* Label8 = nullptr;          // "rodzaj papieru"
    zk::ThumbList* Papier = nullptr;   // the surfaces offered
    zk::ThumbList* Formaty = nullptr;  // the formats offered
    QPlainTextEdit* Nalepka = nullptr; // the order summary
    QCheckBox* WymusBox = nullptr;     // checked: forced format; unchecked: dynamic format
    QLabel* Ostrz = nullptr;           // the note above the photos
    QLabel* Prof = nullptr;            // hidden
    QLineEdit* Kopie = nullptr;
    TWCButton* Plus = nullptr;
    TWCButton* Minus = nullptr;
    QLabel* Label6 = nullptr; // "ilość kopii"
    TWCButton* ClearBtn = nullptr;
    QLabel* Label5 = nullptr; // "czyść wszystkie ilości"
    TWCButton* ZaznaczBtn = nullptr;
    QLabel* Label9 = nullptr; // "zaznacz wszystkie"
    TWCButton* UsunBtn = nullptr;
    QLabel* Label14 = nullptr; // "usuń zaznaczone zdjecie"
    QLabel* Label12 = nullptr; // "Ilość zdjęć:"
    QLabel* IleLab = nullptr;  // the number of photos
    TWCButton* DalejBtn = nullptr;
    QLabel* Label7 = nullptr; // "dalej"
    TWCButton* WrocBtn = nullptr;
    QLabel* Label1 = nullptr; // "wróć"
    TWCButton* EdycjaBtn = nullptr;
    QLabel* Label2 = nullptr;  // "edycja"
    TWCButton* Logo = nullptr; // opens the help page

    // Album mode: the photo book; print mode otherwise.
    bool albumMode() const { return ServiceKind == ServicePhotoBook; }

    // Places the order list in Border3, points Multi at it and binds its events
    // (selection, keys, album drag, drawing, double click) to this window's
    // handlers in place of any others.
    void adoptOrderList(zk::ThumbList* list);
    // Takes the order list out again (it is left without a parent, hidden, with
    // none of this window's handlers bound and its mouse selection on) and
    // clears Multi.
    zk::ThumbList* releaseOrderList();

    // What the photo editor is handed: the order list, the crop settings.
    zk::ThumbList* editorList() override { return Multi; }
    float editorCropAspect() const override { return CropAspect; }
    void setEditorCropAspect(float aspect) override { CropAspect = aspect; }
    bool editorForcedFormat() const override;
    int editorServiceKind() const override { return ServiceKind; }

    // The order summary as last rebuilt by ZrobNalepkeClick: its entries and
    // its exact text (CR LF after the header).
    const OrderSummaryData& orderSummary() const { return summary_; }
    // The summary's entries as rows of the send review, in the summary's order:
    // a print order's rows give the format and the surface apart, any other
    // order's rows the whole entry.
    QList<SummaryRow> SummaryRows() const;

    // The road that "dalej", "wróć" and closing lead to; none: they end at this window.
    void setRoad(std::unique_ptr<FormatOrderRoad> road);

    // The order was sent: the window empties its list and summary and asks
    // nothing when it closes.
    void ClearSentOrder();

    // A print order starts: what an album order left behind is cleared, so a
    // format or copies change goes to the selected photos only.
    void StartPrintOrder();

    // The texts under the surface thumbnails, by surface index.
    static QString surfaceCaption(int surfaceIndex);

public slots:
    void PapierZmianaClick();
    void PapierImageSelect(int index);
    void PapierClick();
    void FormatyImageSelect(int index);
    void FormatyClick();
    void FormResize();
    void Border3Resize();
    void LogoClick();

    // The order summary into Nalepka.
    void ZrobNalepkeClick();
    // The way back to the main window.
    void WrocBtnClick();
    // The next step: the photo-count limits, then the road on.
    void DalejBtnClick();

    // Copies, selection and removal.
    void KopieChange();
    void PlusClick();
    void MinusClick();
    void ClearBtnClick();
    void ZaznaczBtnClick();
    void UsunBtnClick();

    // The editor on the selected photo, and the preview with automatic levels.
    void EdycjaBtnClick();
    void PrevBtnClick();

public:
    // Events of the order list while it is in this window (bound by adoptOrderList).
    void MultiImageSelect(int index);
    void MultiKeyDown(QKeyEvent* event);
    void MultiKeyUp(QKeyEvent* event);
    void MultiMouseMove(Qt::MouseButtons buttons);
    void MultiDragOver(zk::ThumbList* source, bool& accept);
    void MultiDragDrop(zk::ThumbList* source, const QPoint& pos);
    void MultiEndDrag();
    // The overlay over each drawn thumbnail: the shape check, the album
    // position, the profile and levels icons.
    void MultiImageDraw(QPainter& painter, int index, const QRect& thumbRect, const QRect& cellRect);
    void MultiDblClick();

protected:
    void FormShow() override;
    void FormActivate() override;
    // Asks whether to end the program, unless the order was sent or the
    // customer went back.
    void FormClose(zk::CloseAction& action) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildLayout();
    void appendSurfaces(const std::vector<int>& surfaces);
    void buildFormatList();
    void giveSurfaceToSelected();
    QImage miniPicture(const QString& mini);
    void showSelectNotice();
    TFPowrot* goBackQuestion();
    // The photo-count limits of the highlighted format: true (after its
    // message) when the order has too few or too many photos.
    bool photoCountRefused();
    void copiesToPhotos(int copies);
    void setCopiesText(int copies);
    // Reads the photo's full size from its file header unless it is known, and
    // marks it known; false when it cannot be read.
    bool ensureFullSize(int index);
    int photoCount() const;
    int selectedPhotoCount() const;
    // The photos a format or copies choice applies to: all with ApplyToAll, else the selected ones.
    std::vector<int> labelledPhotos() const;
    void deselectAllPhotos();

    QVBoxLayout* border3Layout_ = nullptr;
    QWidget* logoSlot_ = nullptr;
    std::unique_ptr<TFZaznacz> selectNotice_;
    std::unique_ptr<TFPowrot> goBackQuestion_;
    OrderSummaryData summary_;
    // Format pictures read from the folder "Mini" during one showing.
    QHash<QString, QImage> miniCache_;
    std::unique_ptr<FormatOrderRoad> road_;
};

// The one instance, created at start-up by the main window.
extern TFWybrane* FWybrane;
