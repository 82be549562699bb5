#pragma once
// The calendar and card composer: one photo of the order becomes a calendar
// page or a greeting card. The customer picks a template, cuts a part out of
// the photo, places and sizes it under the template (whose mask leaves a
// window for it), and "dalej" saves the composition as a new JPEG in Temp/
// and points the photo's order item at it.
#include "platform/ui/Form.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class KalCompositionView;
class KalPhotoView;
class QLabel;
class QProgressBar;
class QTimer;
class TWCButton;
namespace zk {
class ThumbList;
}

// The composition as the order's item is to carry it.
struct ComposedPhoto {
    QString file;          // the saved JPEG
    QString nameCaption;   // its name without the folder
    QString formatCaption; // "KALEND20x30 matowy"
    QSize fullSize;        // of the saved picture
};

// What the composer needs of the order it works on. The window that shows the
// composer implements it over its own controls.
class ComposerOrder {
public:
    virtual ~ComposerOrder() = default;
    // The file of the format window's selected photo; empty when none is selected.
    virtual QString photoFile() const = 0;
    // The surface highlighted in the format window; -1 when none.
    virtual int surfaceIndex() const = 0;
    // The name of the chosen format (the bottom text of the format chooser's selected item).
    virtual QString formatName() const = 0;
    // The program's folder: the templates and Temp/ lie in it.
    virtual QString programFolder() const = 0;
    // Points the selected photo's item at the composition (file, name,
    // captions, thumbnail, size). False when no photo is selected.
    virtual bool repointPhoto(const ComposedPhoto& photo) = 0;
};

class TFKal : public zk::Form {
    Q_OBJECT
public:
    explicit TFKal(QWidget* parent = nullptr);
    ~TFKal() override;

    // The order the composer works on; set once by the program at start-up.
    void setOrder(std::unique_ptr<ComposerOrder> order);
    ComposerOrder* order() const { return order_.get(); }

    // True: greeting cards ("Kartki", "KARTKA"); false: calendars
    // ("Kalendarze", "KALEND"). Set by the caller before the showing.
    bool CardsMode = false;
    // The template's mask as read, in grey.
    QImage MaskBuffer;
    // What Timer1 repeats: 0 photo up, 1 down, 2 right, 3 left, 4 template
    // list up, 5 template list down.
    int RepeatAction = 0;

    // --- controls ------------------------------------------------------------
    zk::ThumbList* Wybor = nullptr;      // the templates
    TWCButton* EZButton5 = nullptr;      // scrolls Wybor up while held
    TWCButton* EZButton6 = nullptr;      // scrolls Wybor down while held
    KalCompositionView* Image = nullptr; // the composition
    KalPhotoView* Obraz = nullptr;       // the photo and the selection
    TWCButton* DodajBtn = nullptr;       // "dodaj"
    TWCButton* EZButton1 = nullptr;      // photo up
    TWCButton* EZButton2 = nullptr;      // photo down
    TWCButton* EZButton3 = nullptr;      // photo right
    TWCButton* EZButton4 = nullptr;      // photo left
    TWCButton* SizeDown = nullptr;       // "pomniejsz"
    TWCButton* SizeUP = nullptr;         // "powiększ"
    TWCButton* EZButton7 = nullptr;      // "obrót o 90"
    TWCButton* DalejBtn = nullptr;       // "dalej"
    TWCButton* WrocBtn = nullptr;        // "anuluj"
    TWCButton* Logo = nullptr;           // the help page
    QWidget* StatusPanel = nullptr;
    QLabel* FileLab = nullptr; // the status text
    QProgressBar* BarMulti = nullptr;
    QTimer* Timer1 = nullptr; // 10 ms, repeats RepeatAction while a button is held

    // The message of a template or mask that could not be read; empty while
    // a template is in place.
    QString templateProblem() const { return templateProblem_; }

public slots:
    void WyborClick();
    void EZButton1MouseDown();
    void EZButton2MouseDown();
    void EZButton1MouseUp();
    void EZButton2MouseUp();
    void BSMorphButton24MouseDown();
    void BSMorphButton25MouseDown();
    void BSMorphButton26MouseDown();
    void BSMorphButton27MouseDown();
    void BSMorphButton24MouseUp();
    void BSMorphButton25MouseUp();
    void BSMorphButton26MouseUp();
    void BSMorphButton27MouseUp();
    void BSMorphButton24Click();
    void BSMorphButton25Click();
    void BSMorphButton26Click();
    void BSMorphButton27Click();
    void BSMorphButton28Click(); // "pomniejsz"
    void BSMorphButton29Click(); // "powiększ"
    void BSMorphButton30Click(); // quarter turn
    void DodajBtnClick();
    void DalejBtnClick();
    void BSMorphButton9Click(); // "anuluj"
    void InfoBtnClick();
    void Timer1Timer();
    void IOProgress(int percent);

protected:
    void FormActivate() override;
    void FormClose(zk::CloseAction& action) override;

private:
    void buildLayout();
    void fillTemplateList();
    // The selected template and its mask into the composition; the photo part
    // put in before goes.
    void loadTemplate();
    void loadPhoto();
    void startRepeat(int action);
    void stopRepeat();
    void step(int action);
    // Refuses a step while a template is missing (after its message) or while
    // an operation runs.
    bool refused();
    // Refuses "dodaj" and "dalej" while the photo view is empty, after its
    // message.
    bool photoMissing();
    void templateFailed(const QString& message);
    // Saves the composition and repoints the item; false after its message.
    bool saveComposition();

    std::unique_ptr<ComposerOrder> order_;
    QString templateProblem_;
    bool busy_ = false;
};

// The one instance, created at start-up by the main window.
extern TFKal* FKal;
