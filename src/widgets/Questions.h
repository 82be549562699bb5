#pragma once
// The question and notice dialogs. A question answers through its modal result
// (1 go on / yes, 2 back / no) or a result member (1 yes, 0 no) that the caller
// reads after the dialog closes; a notice only closes (modal result 1).
#include "widgets/Dialogs.h"

#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QListWidget;
class QTableWidget;

// One row of the send review: an entry of the order summary.
struct SummaryRow {
    QString format;  // "10x15", or an album template's whole name
    QString surface; // "Błysk", "Matowy", "Jedwab", "Metalik"; empty for other services
    int copies = 0;  // the entry's total
};

// The send review, "Zdjęcia wybrane do wysłania".
class TFDoWyslania : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFDoWyslania(QWidget* parent = nullptr);

    // Written by the caller before each showing.
    QLabel* Dynamik = nullptr; // the format mode
    QLabel* Ramka = nullptr;   // the border choice
    QTableWidget* Razem = nullptr;
    // Read by the sending thread and the disc writer.
    QCheckBox* ZamknijBox = nullptr;
    QCheckBox* SzyfrBox = nullptr; // hidden; stays unchecked

    // Replaces the rows of Razem, in order.
    void setRows(const QList<SummaryRow>& rows);

public slots:
    void DalejBtnClick();
    void WrocBtnClick();
};

// "Czy chcesz zachować wybrane zdjęcia do archiwum ?"
class TFZachowac : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFZachowac(QWidget* parent = nullptr);
    int KeepInArchive = 0; // kept between showings

public slots:
    void DodajBtnClick();
    void DodajAllBtnClick();
};

// "Czy chcesz zakończyć pracę z programem ?"
class TFZamknac : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFZamknac(QWidget* parent = nullptr);
    int QuitConfirmed = 0; // kept between showings

public slots:
    void DodajBtnClick();
    void DodajAllBtnClick();
};

// The go-back question; the caller writes its text into Label1. Its question
// guards destructive steps, so every showing starts from "no": closing it
// without a button, or pressing Escape, answers 0.
class TFPowrot : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFPowrot(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    int GoBackConfirmed = 0;

public slots:
    void EZButton6Click();
    void EZButton1Click();

protected:
    void beforeShowing() override;
    bool FormKeyDown(QKeyEvent* event) override;
};

// "Czy chcesz zachować wprowadzone zmiany ?" above every window: 1 keep, 2 discard.
class TFPytanie : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFPytanie(QWidget* parent = nullptr);

public slots:
    void DodajBtnClick();
    void UsunBtnClick();
};

// Notice: a send needs a login.
class TFZalogowac : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFZalogowac(QWidget* parent = nullptr);

public slots:
    void WrocBtnClick();
};

// Notice: "Proszę zaznaczyć zdjęcie".
class TFZaznacz : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFZaznacz(QWidget* parent = nullptr);

public slots:
    void WrocBtnClick();
};

// Notice: "Proszę wybrać zdjęcie do wykonania".
class TFProsze : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFProsze(QWidget* parent = nullptr);

public slots:
    void DodajBtnClick();
};

// Notice: burning has finished.
class TFGotowe : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFGotowe(QWidget* parent = nullptr);

public slots:
    void DodajBtnClick();
};

// "Stan przesłanych zdjęć": the photos the server accepted, in the order of sending.
class TFStan : public TBorderlessDialog {
    Q_OBJECT
public:
    explicit TFStan(QWidget* parent = nullptr);
    QListWidget* Lista = nullptr;
    // Chooses the gallery page of the hidden InfoBtn.
    bool LabBrand = true;

    static QString galleryAddress(bool labBrand);

public slots:
    void DodajBtnClick();
    void InfoBtnClick();
};

// The one instance of each, created at start-up by the main window.
extern TFStan* FStan;
extern TFPowrot* FPowrot;
extern TFProsze* FProsze;
extern TFPytanie* FPytanie;
extern TFDoWyslania* FDoWyslania;
extern TFZaznacz* FZaznacz;
extern TFZachowac* FZachowac;
extern TFZalogowac* FZalogowac;
extern TFZamknac* FZamknac;
extern TFGotowe* FGotowe;
