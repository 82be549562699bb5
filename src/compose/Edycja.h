#pragma once
// The photo editor "Edycja": turns, grey and sepia, brightness, contrast,
// saturation and single colour channels of one photo of an order, cropping to
// the print format and red-eye reduction, with one level of undo; the edited
// photo is saved as a new JPEG in Temp/ and the order item pointed at it.
#include "compose/EditorHost.h"
#include "compose/EditorViews.h"
#include "compose/rules/PhotoEdit.h"
#include "platform/ui/Form.h"

#include <QImage>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class TWCButton;

class TFEdit : public zk::Form {
    Q_OBJECT
public:
    explicit TFEdit(EditorEdition edition = {}, QWidget* parent = nullptr);
    ~TFEdit() override;

    // --- state ---------------------------------------------------------------
    bool Modified = false;          // the photo counts as changed since it was loaded
    bool FromDesigner = false;      // set by the opener: the designer's list, else the format window's
    bool AutoLevelsApplied = false; // the photo carries the automatic levels correction
    int RepeatMode = 0;             // the crop-frame button the auto-repeat repeats
    bool Painting = false;          // the mouse button is held on the loupe
    bool LoupeFrozen = false;       // the loupe does not follow the pointer
    int PriceVariant = 0;           // edition switch: 0 offers sepia
    bool LabBrand = true;           // edition switch: the first lab's help pages

    // The windows that open the editor (set when the windows are created). The
    // designer's list is used when FromDesigner is set and a designer is there;
    // the crop settings always come from the format window.
    EditorHost* FormatWindow = nullptr;
    EditorHost* Designer = nullptr;
    // "Czy chcesz zachować wprowadzone zmiany ?": 1 keep, anything else discard.
    std::function<int()> KeepQuestion;

    // --- controls ------------------------------------------------------------
    QLabel* Label15 = nullptr;  // the calibration note across the top
    TWCButton* Logo = nullptr;  // help
    QWidget* Border1 = nullptr; // the photo and the status panel
    compose::EditView* Image = nullptr;
    QWidget* Panel14 = nullptr; // the status panel
    QProgressBar* BarMulti = nullptr;
    QLabel* FileLab = nullptr;

    TWCButton* EZ180 = nullptr;
    TWCButton* EZ90 = nullptr;
    TWCButton* Kadr = nullptr;
    TWCButton* Redukcja = nullptr;
    TWCButton* WrocBtn = nullptr;
    TWCButton* Sepia = nullptr;
    TWCButton* BW = nullptr;
    TWCButton* DalejBtn = nullptr;
    TWCButton* CofnijBtn = nullptr;
    TWCButton* Reset = nullptr;
    QLabel* EZ180Lab = nullptr;
    QLabel* EZ90Lab = nullptr;
    QLabel* KadrLab = nullptr;
    QLabel* RedukcjaLab = nullptr;
    QLabel* WrocLab = nullptr;
    QLabel* SepiaLab = nullptr;
    QLabel* BWLab = nullptr;
    QLabel* DalejLab = nullptr;
    QLabel* CofnijLab = nullptr;
    QLabel* ResetLab = nullptr;

    // The colour tools: six columns of an upper (more) and a lower (less) button.
    QWidget* ColourTools = nullptr;
    TWCButton* EZButton7 = nullptr;  // red +
    TWCButton* EZButton4 = nullptr;  // red -
    TWCButton* EZButton8 = nullptr;  // green +
    TWCButton* EZButton5 = nullptr;  // green -
    TWCButton* EZButton17 = nullptr; // blue +
    TWCButton* EZButton18 = nullptr; // blue -
    TWCButton* EZButton11 = nullptr; // brighter
    TWCButton* EZButton14 = nullptr; // darker
    TWCButton* EZButton12 = nullptr; // more contrast
    TWCButton* EZButton15 = nullptr; // less contrast
    TWCButton* EZButton13 = nullptr; // more saturation
    TWCButton* EZButton16 = nullptr; // less saturation
    QLabel* L1 = nullptr;            // red counter
    QLabel* L2 = nullptr;            // green counter
    QLabel* L3 = nullptr;            // blue counter
    QLabel* JasnoscLab = nullptr;
    QLabel* KontrastLab = nullptr;
    QLabel* NasycenieLab = nullptr;

    // The crop panel (under the photo, over the colour tools while cropping).
    QWidget* Panel3 = nullptr;
    TWCButton* WCButton3 = nullptr;  // "pomniejsz"
    TWCButton* WCButton2 = nullptr;  // "powiększ"
    TWCButton* WCButton8 = nullptr;  // left
    TWCButton* WCButton10 = nullptr; // up
    TWCButton* WCButton7 = nullptr;  // down
    TWCButton* WCButton9 = nullptr;  // right
    TWCButton* WCButton6 = nullptr;  // "obrót o 90"
    TWCButton* WCButton5 = nullptr;  // "anuluj"
    TWCButton* WCButton4 = nullptr;  // "zatwierdź"
    // The loupe panel (left, lower part).
    QWidget* Border2 = nullptr;
    QWidget* Panel2 = nullptr;
    compose::LoupeView* Prev = nullptr;
    QWidget* Panel1 = nullptr;
    TWCButton* AnulujBtn = nullptr;
    TWCButton* ZatwierdzBtn = nullptr;
    QTimer* Timer1 = nullptr; // the auto-repeat of the crop-frame buttons

    // Which controls are shown: the tools, or one of the two modes.
    enum class Layout { Tools, Crop, RedEye };
    void showLayout(Layout layout);

    // The photo being edited and its undo state.
    const compose::PhotoEdit& edit() const { return edit_; }
    // An operation, a load or a save is running: the tools refuse presses.
    bool busy() const { return busy_; }

    // Test seams: the JPEG writer of saving (empty: the codecs' saveJpeg), and a
    // hook that runs on the worker before every piece of pixel work.
    using PhotoWriter = std::function<bool(const QImage& photo, int quality, const QString& path)>;
    static void setPhotoWriter(PhotoWriter writer);
    static void setWorkHook(std::function<void()> hook);

public slots:
    void IAeverButton5Click();  // half a turn
    void IAeverButton6Click();  // a quarter turn clockwise
    void IAeverButton2Click();  // grey
    void IAeverButton3Click();  // sepia
    void IAeverButton13Click(); // brighter
    void IAeverButton18Click(); // darker
    void IAeverButton14Click(); // more contrast
    void IAeverButton17Click(); // less contrast
    void IAeverButton15Click(); // more saturation
    void IAeverButton16Click(); // less saturation
    void IAeverButton7Click();  // red +
    void IAeverButton10Click(); // red -
    void IAeverButton8Click();  // green +
    void IAeverButton11Click(); // green -
    void IAeverButton9Click();  // blue +
    void IAeverButton12Click(); // blue -
    void IAeverButton19Click(); // undo
    void IAeverButton21Click(); // reset
    void DalejBtnClick();
    void WrocBtnClick();
    void LogoClick();
    // Progress of the running work in percent.
    void ProcProgress(int percent);

    // Crop mode.
    void IAeverButton22Click(); // "kadrowanie": enter
    void UPClick();
    void DOClick();
    void LEClick();
    void PRClick();
    void SizeDownClick();
    void SizeUPClick();
    void UPMouseDown();
    void DOMouseDown();
    void LEMouseDown();
    void PRMouseDown();
    void SizeDownMouseDown();
    void SizeUPMouseDown();
    void PRMouseUp();
    void Timer1Timer();
    void BSMorphButton30Click(); // swap the frame's orientation
    void ZatwierdzBtnClick();    // confirm crop or red-eye mode
    void BSMorphButton22Click(); // cancel crop mode
    void ImageBeforeSelectionChange();
    void ImageSelectionChanging();
    void ImageSelectionChange();

    // Red-eye mode.
    void IAeverButton4Click();  // "redukcja czerwonych oczu": enter
    void BSMorphButton9Click(); // cancel
    void ImageMouseMove(QPointF photoPoint);
    void ImageClick();
    void PrevMouseDown(QPoint pixel);
    void PrevMouseMove(QPoint pixel);
    void PrevMouseUp();
    void PrevMouseEnter();
    void PrevMouseLeave();

    // The crop ratio the mode works with (height / width) and its format mode.
    float cropAspect() const { return cropAspect_; }
    bool cropForced() const { return cropForced_; }

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(zk::CloseAction& action) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    EditorHost* listHost() const;
    zk::ThumbList* list() const;
    int currentItem() const;
    // Loads the current item's photo (levelled when its TOpis asks): false, after
    // a message, when it cannot be read.
    bool loadPhoto(bool forReset);
    void operation(compose::EditOp op);
    void channelStep(compose::Channel channel, int step);
    // Runs work on a worker thread while the window keeps painting and BarMulti
    // follows its progress.
    void runWork(const std::function<void(std::atomic<int>& percent)>& work);
    // A copy of the photo at most the screen's size, which the view shows in
    // place of the photo (its zoom stays relative to the photo's full size).
    static QImage displayCopy(const QImage& photo, QSize box);
    QSize displayBox() const;
    void showPhoto();
    void showCounters();
    bool save();
    void closeEditor();
    // The frame ratio and keep-aspect of the format mode on the view.
    void applyFrameRatio();
    // Leaving either mode: the frame tool off and the tool layout back.
    void leaveMode();
    // The undo state back into the photo (cancelling a mode).
    void restoreUndo();
    // A frame step of the crop panel; `repeat` is the RepeatMode it sets when it acts.
    void frameStep(const std::optional<compose::CropFrame>& moved, int repeat);
    // Redraws the part of the shown photo a brush stroke changed.
    void showPainted(const QRect& block);

    compose::PhotoEdit edit_;
    QImage display_;     // the photo as the view shows it
    QImage undoDisplay_; // the undo state as the view shows it
    bool busy_ = false;
    Layout layout_ = Layout::Tools;
    float cropAspect_ = 1;
    bool cropForced_ = false;
};

// The one instance, created at start-up by the main window.
extern TFEdit* FEdit;
