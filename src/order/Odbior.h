#pragma once
#include "order/rules/Order.h"
#include "order/rules/Place.h"
#include "order/rules/PointCatalogue.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Form.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class TWCButton;

// A titled group of radio buttons in columns; its item index is the chosen
// item, -1 for none.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, int columns, QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList Items() const { return items_; }
    int ItemIndex() const;
    // An index outside the items chooses none.
    void setItemIndex(int index);
    QRadioButton* button(int index) const;

private:
    int columns_;
    QStringList items_;
    QButtonGroup* group_;
};

// A memo of at most MaxLength characters. Its text keeps the customer's line
// breaks as CR LF, each counting two characters of the limit; typing or
// pasting beyond the limit is refused or cut.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    int MaxLength() const { return maxLength_; }
    void setMaxLength(int length) { maxLength_ = length; }
    // The text, every line break as CR LF.
    QString Text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void insertLimited(QString text);
    void enforce();

    int maxLength_ = 0; // 0: no limit
    bool enforcing_ = false;
};

// The pick-up and delivery window: pick-up point or delivery by post,
// invoice, border, remarks, and where the order goes.
class TFOdbior : public zk::Form {
    Q_OBJECT
public:
    explicit TFOdbior(QWidget* parent = nullptr);

    // Set by the calling window before showing: its paper code, the text of
    // its order summary and the service kind of the order (0 prints).
    void setOrderContext(int paperCode, const QString& summaryText, int serviceKind = ServicePrints);
    int paperCode() const { return paperCode_; }
    int serviceKind() const { return serviceKind_; }

    // The program's ini file, where the chosen city and point are kept; handed
    // at start-up. Without it the window uses "zenkavo.ini" in the program's folder.
    void setSettings(const zk::IniFile& settings) { settings_ = settings; }

    // The delivery choice as the order writers take it (PickUpPlaceOf).
    DeliveryChoice deliveryChoice() const;

    bool FirstShow = true;
    QString PointSymbol;
    int OrderRoute = 0; // 0 none, 1 burn to disc, 2 send

    // Controls.
    TWCButton* Logo = nullptr;
    QFrame* Border2 = nullptr; // the point area
    QLabel* Label1 = nullptr;  // "Miasto:"
    QComboBox* Miasto = nullptr;
    QLabel* Label3 = nullptr; // "Punkt:"
    QComboBox* Punkt = nullptr;
    QLabel* Label5 = nullptr; // "Symbol:"
    QLabel* Symbol = nullptr;
    QLabel* Label10 = nullptr;
    QCheckBox* PocztaBox = nullptr;
    QCheckBox* InnyBox = nullptr;
    QLineEdit* Adres = nullptr;
    TWCButton* FakturaBox = nullptr;
    QLabel* Label4 = nullptr; // "chcę fakturę"
    TWCButton* KartaVISA = nullptr;
    QLabel* Label7 = nullptr; // "płatność kartą"
    TWCButton* Ramka4Box = nullptr;
    TWCButton* Ramka10Box = nullptr;
    QLabel* Label6 = nullptr; // "wszystkie zdjęcia z ramką"
    TRadioGroup* RamkaKolor = nullptr;
    QLabel* Label9 = nullptr;
    QPlainTextEdit* Nalepka = nullptr;
    TMemo* Uwagi = nullptr;
    QLabel* UwagiLab = nullptr;
    QLabel* Label11 = nullptr;
    TWCButton* WrocBtn = nullptr;
    TWCButton* Nagraj = nullptr;
    QLabel* Label2 = nullptr; // "nagraj na CD"
    TWCButton* DalejBtn = nullptr;

public slots:
    void MiastoChange();
    void PunktChange();
    void PocztaBoxClick();
    void InnyBoxClick();
    void Ramka4BoxMouseUp();
    void Ramka10BoxMouseUp();
    void DalejBtnClick();
    void NagrajClick();
    void WrocBtnClick();
    void LogoClick();
    void Label10Click();

protected:
    void FormShow() override;
    void FormActivate() override;
    bool FormKeyDown(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void fillPoints(bool mayWarn);
    void pointStep(bool mayWarn);
    void borderReleased(TWCButton* other);
    void showSymbol();
    bool pickUpReady();
    void finish(int route);
    void loadBrandedList();
    void loadCatalogue();
    void restoreSavedChoice();
    const CataloguePoint* chosenPoint() const;

    bool labBrand() const;
    int priceVariant() const;
    bool brandedInstall() const;
    zk::IniFile settings() const;

    int paperCode_ = PaperKodak;
    int serviceKind_ = ServicePrints;
    QString summary_;
    PointCatalogue catalogue_; // the catalogue of the current showing
    std::optional<zk::IniFile> settings_;
};

// The one instance, created at start-up by the main window.
extern TFOdbior* FOdbior;
