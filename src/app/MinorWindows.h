#pragma once
// Windows created at start-up that this edition does not show: the format
// chooser, the please-wait window, the about window, the format preview popup,
// the holder of old controls and the receipt report.
#include "platform/ui/Form.h"
#include "widgets/Dialogs.h"

class QLabel;
class QTimer;
class TWCButton;
namespace zk {
class ThumbList;
}

// The format chooser: borderless, above all windows. The calendar and card
// composer reads the bottom text of the selected item of Formaty as a format name.
class TFFormat : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFFormat(QWidget* parent = nullptr);
    zk::ThumbList* Formaty = nullptr;

public slots:
    void DodajBtnClick();
    void UsunBtnClick();
};

// "Trwa zachowywanie zdjęcia. Proszę czekać."; while shown, a 500 ms timer lets
// the window thread handle its pending events.
class TFWait : public zk::Form {
    Q_OBJECT
public:
    explicit TFWait(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void Timer1Timer();

protected:
    void FormShow() override;
    void FormClose(zk::CloseAction& action) override;
};

// "O programie...": a click on the picture closes it; the three labels open the
// lab's site, its contact address and the site of the web designers.
class TFAbout : public zk::Form {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);
    QLabel* Image1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;

    static const char* const kLabSite;
    static const char* const kContact;
    static const char* const kDesigners;

public slots:
    void DodajBtnClick();
    void Label4Click();
    void Label2Click();
    void Label1Click();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The format preview popup: opens at (PopupLeft, PopupTop).
class TFPodgladFormatu : public zk::Form {
    Q_OBJECT
public:
    explicit TFPodgladFormatu(QWidget* parent = nullptr);
    QLabel* Podglad = nullptr; // sizes itself to its picture
    int PopupLeft = 0;
    int PopupTop = 0;
    int PopupIndex = 0;

protected:
    void FormShow() override;
};

// A plain window holding three picture buttons; it has no handlers.
class TForm1 : public zk::Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    TWCButton* Profil = nullptr;
    TWCButton* AutoLevelsBtn = nullptr;
    TWCButton* PrevBtn = nullptr;
};

// The layout of a kiosk receipt (80 x 100 mm); never filled or printed.
class TDruk : public zk::Form {
    Q_OBJECT
public:
    explicit TDruk(QWidget* parent = nullptr);
    QLabel* Numer = nullptr;
    QLabel* Data = nullptr;
    QLabel* Suma = nullptr;
};
