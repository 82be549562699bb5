/*
 * Builds the question and notice dialogs from DialogRow descriptions handed to the
 * TBorderlessDialog constructor; each row gives an object name, a title, a size, a text, an on-top
 * flag and its buttons, each button with a control name, a picture name, a label, the name of the
 * slot it calls and a position. yesNo and notice build the two common shapes, while the send
 * review, the finished notice and the sent-photos list get their own rows and add further widgets
 * in their constructors. A slot that records an answer writes its member before calling goOn or
 * goBack, so the member is set by the time the caller's modal wait returns.
 */
#include "widgets/Questions.h"

#include "platform/Colors.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

namespace {

using namespace smalldialog;

// Puts the yes button at kLeft and the no button at kRight with an empty title and the shared
// kSize; onTop is false unless a caller passes true, which in this file only TFPytanie does.
DialogRow yesNo(const char* name, const char* text, const char* yes, const char* yesLabel, const char* no,
                const char* noLabel, const char* yesHandler, const char* noHandler, bool onTop = false)
{
    return {name,
            "",
            kSize,
            QString::fromUtf8(text),
            onTop,
            {{yes, QString::fromUtf8("znak tak"), QString::fromUtf8(yesLabel), yesHandler, kLeft},
             {no, QString::fromUtf8("znak nie"), QString::fromUtf8(noLabel), noHandler, kRight}}};
}

// A notice has a single button at kMiddle and is never on top; its handler string must name a slot
// of the dialog class.
DialogRow notice(const char* name, const char* text, const char* control, const char* face, const char* label,
                 const char* handler)
{
    return {name,  "",
            kSize, QString::fromUtf8(text),
            false, {{control, QString::fromUtf8(face), QString::fromUtf8(label), handler, kMiddle}}};
}

// The send review has fixed geometry of 445 by 501 and no row text, since its content is the
// labels, table and boxes that the constructor adds; both buttons sit at y 414, one on each side.
DialogRow doWyslaniaRow()
{
    return {"FDoWyslania",
            QString::fromUtf8("Zdjęcia wybrane do wysłania"),
            {445, 501},
            {},
            false,
            {{"WrocBtn", QString::fromUtf8("znak wróć"), QString::fromUtf8("wróć"), "WrocBtnClick", {20, 414}},
             {"DalejBtn", QString::fromUtf8("znak dalej"), "dalej", "DalejBtnClick", {361, 414}}}};
}

DialogRow gotoweRow()
{
    return {"FGotowe", "", {245, 107}, {}, false, {{"DodajBtn", "ok", {}, "DodajBtnClick", {90, 44}}}};
}

// Unlike DodajBtn, the InfoBtn entry carries an extra trailing false field.
DialogRow stanRow()
{
    return {"FStan",
            QString::fromUtf8("Stan przesłanych zdjęć"),
            {331, 455},
            {},
            false,
            {{"DodajBtn", QString::fromUtf8("znak wróć"), QString::fromUtf8("wróć"), "DodajBtnClick", {133, 378}},
             {"InfoBtn",
              QString::fromUtf8("znak podgląd"),
              QString::fromUtf8("zobacz wysłane zdjęcia"),
              "InfoBtnClick",
              {233, 378},
              false}}};
}

} // namespace

// --- TFDoWyslania ---

TFDoWyslania::TFDoWyslania(QWidget* parent) : TBorderlessDialog(doWyslaniaRow(), parent)
{
    const QColor navy = zk::fromBgr(dialogcolours::kNavy);
    // The underline is applied to a copy of the font that addLabel already set, so the 13-pixel
    // bold setting is kept.
    QLabel* heading = addLabel("Label1", "Opis zlecenia:", QRect(20, 14, 300, 18), navy, 13, true);
    QFont underlined = heading->font();
    underlined.setUnderline(true);
    heading->setFont(underlined);
    // Dynamik and Ramka start empty and take their text from the caller.
    Dynamik = addLabel("Dynamik", {}, QRect(20, 38, 400, 18), navy, 12);
    Ramka = addLabel("Ramka", {}, QRect(20, 58, 400, 18), navy, 12);
    addLabel("Label2", QString::fromUtf8("Lista formatów"), QRect(20, 88, 300, 18), navy, 12, true);

    // The table starts with no rows and is filled only through setRows; it is read-only, selects
    // whole rows one at a time, and hides row numbers.
    Razem = new QTableWidget(0, 3, panel());
    Razem->setObjectName("Razem");
    Razem->setGeometry(20, 108, 401, 246);
    Razem->setHorizontalHeaderLabels({"Format", "Gradacja", "Liczba kopii"});
    Razem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Razem->setSelectionBehavior(QAbstractItemView::SelectRows);
    Razem->setSelectionMode(QAbstractItemView::SingleSelection);
    Razem->setShowGrid(true);
    Razem->verticalHeader()->hide();
    Razem->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Razem->horizontalHeader()->setSectionsClickable(false);
    // The fixed column widths add up to 395, which fits within the table's 401-pixel width.
    const int widths[] = {133, 131, 131};
    for (int c = 0; c < 3; ++c)
        Razem->setColumnWidth(c, widths[c]);

    QFont boxFont("Arial");
    boxFont.setPixelSize(12);
    boxFont.setBold(true);
    // The lambda captures boxFont and navy by reference, which works because it is only called
    // inside this constructor.
    auto makeBox = [&](const char* name, const QString& text, int y) {
        auto* box = new QCheckBox(text, panel());
        box->setObjectName(name);
        box->setFont(boxFont);
        QPalette pal = box->palette();
        pal.setColor(QPalette::WindowText, navy);
        box->setPalette(pal);
        box->setGeometry(20, y, 320, 20);
        // With no focus, neither box can be toggled from the keyboard.
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    };
    ZamknijBox = makeBox("ZamknijBox", QString::fromUtf8("Zamknij program po wysłaniu"), 362);
    SzyfrBox = makeBox("SzyfrBox", QString::fromUtf8("Zaszyfruj przed wysłaniem"), 384);
    SzyfrBox->hide();
}

void TFDoWyslania::setRows(const QList<SummaryRow>& rows)
{
    // Dropping to zero rows first deletes every old item, so shorter lists leave nothing behind
    // and an empty list leaves the table empty.
    Razem->setRowCount(0);
    Razem->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const SummaryRow& row = rows[r];
        // Copies are shown as a plain decimal, so 3 becomes "3"; each new item is owned by the
        // table.
        const QString cells[] = {row.format, row.surface, QString::number(row.copies)};
        for (int c = 0; c < 3; ++c)
            Razem->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void TFDoWyslania::DalejBtnClick()
{
    goOn();
}

void TFDoWyslania::WrocBtnClick()
{
    goBack();
}

// --- TFZachowac ---

TFZachowac::TFZachowac(QWidget* parent)
    : TBorderlessDialog(yesNo("FZachowac", "Czy chcesz zachować wybrane \r\nzdjęcia do archiwum ?", "DodajBtn", "tak",
                              "DodajAllBtn", "nie", "DodajBtnClick", "DodajAllBtnClick"),
                        parent)
{
}

void TFZachowac::DodajBtnClick()
{
    // The answer is stored before goOn, so the caller can read it once the dialog closes; the no
    // answer stores 0 and leaves through goBack, so the modal result tells the same story.
    KeepInArchive = 1;
    goOn();
}

void TFZachowac::DodajAllBtnClick()
{
    KeepInArchive = 0;
    goBack();
}

// --- TFZamknac ---

TFZamknac::TFZamknac(QWidget* parent)
    : TBorderlessDialog(yesNo("FZamknac", "Czy chcesz zakończyć\r\npracę z programem ?", "DodajBtn", "tak",
                              "DodajAllBtn", "nie", "DodajBtnClick", "DodajAllBtnClick"),
                        parent)
{
}

void TFZamknac::DodajBtnClick()
{
    // As in TFZachowac, the member and the modal result agree: 1 with goOn, 0 with goBack.
    QuitConfirmed = 1;
    goOn();
}

void TFZamknac::DodajAllBtnClick()
{
    QuitConfirmed = 0;
    goBack();
}

// --- TFPowrot ---

TFPowrot::TFPowrot(QWidget* parent)
    : TBorderlessDialog(
          yesNo("FPowrot", " ", "DodajBtn", "Tak", "DodajAllBtn", "Nie", "EZButton6Click", "EZButton1Click"), parent)
{
    // The row's text is a lone space, and the label is looked up by the object name Label1 and
    // emptied so that only the caller's text appears.
    Label1 = findChild<QLabel*>("Label1");
    Label1->clear();
    // Key preview is switched on so that FormKeyDown receives the Escape press.
    setKeyPreview(true);
}

void TFPowrot::EZButton6Click()
{
    GoBackConfirmed = 1;
    goOn();
}

void TFPowrot::EZButton1Click()
{
    GoBackConfirmed = 0;
    goBack();
}

void TFPowrot::beforeShowing()
{
    // The answer is reset before every showing, so closing without a button reads as 0.
    GoBackConfirmed = 0;
}

bool TFPowrot::FormKeyDown(QKeyEvent* event)
{
    // Escape is taken only while the dialog is in its modal loop; any other key, or Escape outside
    // that loop, returns false so it is handled as usual.
    if (event->key() != Qt::Key_Escape || !inModalLoop())
        return false;
    GoBackConfirmed = 0;
    goBack();
    return true;
}

// --- TFPytanie ---

TFPytanie::TFPytanie(QWidget* parent)
    : TBorderlessDialog(yesNo("FPytanie", "Czy chcesz zachować\r\nwprowadzone zmiany ?", "DodajBtn", "tak", "UsunBtn",
                              "nie", "DodajBtnClick", "UsunBtnClick", true),
                        parent)
{
}

// TFPytanie has no answer member, so the caller can learn the choice only from the modal result.
void TFPytanie::DodajBtnClick()
{
    goOn();
}

void TFPytanie::UsunBtnClick()
{
    goBack();
}

// --- notices ---

TFZalogowac::TFZalogowac(QWidget* parent)
    : TBorderlessDialog(notice("FZalogowac", "Operacja wysyłania wymaga \r\nzalogowania się do systemu.", "WrocBtn",
                               "znak dalej", "zaloguj się", "WrocBtnClick"),
                        parent)
{
}

// Although the control is called WrocBtn, the notice closes through goOn.
void TFZalogowac::WrocBtnClick()
{
    goOn();
}

TFZaznacz::TFZaznacz(QWidget* parent)
    : TBorderlessDialog(
          notice("FZaznacz", "Proszę zaznaczyć zdjęcie", "WrocBtn", "znak tak", "zaznacz", "WrocBtnClick"), parent)
{
}

void TFZaznacz::WrocBtnClick()
{
    goOn();
}

TFProsze::TFProsze(QWidget* parent)
    : TBorderlessDialog(notice("FProsze", "Proszę wybrać zdjęcie do wykonania", "WrocBtn", "ok", "", "DodajBtnClick"),
                        parent)
{
}

// The row names this slot as the handler of a button called WrocBtn with an empty label, so the
// handler name, not the control name, decides which slot runs.
void TFProsze::DodajBtnClick()
{
    goOn();
}

TFGotowe::TFGotowe(QWidget* parent) : TBorderlessDialog(gotoweRow(), parent)
{
    // The label spans the panel's whole width, so centred alignment centres the text across the
    // panel.
    QLabel* text =
        addLabel("Label1", "Gotowe", QRect(0, 10, panel()->width(), 24), zk::fromBgr(dialogcolours::kRed), 15, true);
    text->setAlignment(Qt::AlignCenter);
}

void TFGotowe::DodajBtnClick()
{
    goOn();
}

// --- TFStan ---

TFStan::TFStan(QWidget* parent) : TBorderlessDialog(stanRow(), parent)
{
    const QColor navy = zk::fromBgr(dialogcolours::kNavy);
    QLabel* heading = addLabel("Label1", QString::fromUtf8("Lista przesłanych zdjęć"),
                               QRect(0, 12, panel()->width(), 20), navy, 13, true);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Lista = new QListWidget(panel());
    Lista->setObjectName("Lista");
    // The list is inset by 14 pixels on each side, which is why 28 is subtracted from the panel
    // width.
    Lista->setGeometry(14, 40, panel()->width() - 28, 330);
    Lista->setFocusPolicy(Qt::NoFocus);
    QPalette pal = Lista->palette();
    pal.setColor(QPalette::Text, navy);
    Lista->setPalette(pal);
}

// Static, so it needs no dialog instance; the flag picks one of two fixed addresses.
QString TFStan::galleryAddress(bool labBrand)
{
    return labBrand ? QStringLiteral("https://www.zenkavo.pl/galeria") : QStringLiteral("https://galeria.zenkavo.pl");
}

void TFStan::DodajBtnClick()
{
    goOn();
}

void TFStan::InfoBtnClick()
{
    // LabBrand is read at click time, so changing it between showings changes the page that opens.
    zk::OpenUrl(galleryAddress(LabBrand));
}

// Every pointer stays null until the main window creates its instance.
TFStan* FStan = nullptr;
TFPowrot* FPowrot = nullptr;
TFProsze* FProsze = nullptr;
TFPytanie* FPytanie = nullptr;
TFDoWyslania* FDoWyslania = nullptr;
TFZaznacz* FZaznacz = nullptr;
TFZachowac* FZachowac = nullptr;
TFZalogowac* FZalogowac = nullptr;
TFZamknac* FZamknac = nullptr;
TFGotowe* FGotowe = nullptr;
