/*
 * Runs the pick-up window of an order. The customer picks a city and collection point from a
 * catalogue file or a branded installation's own list, or delivery by post, along with invoice, a
 * border for all photos with its colour, and remarks; they then leave by send, burn or back.
 * setOrderContext comes first, since FormShow reads its values; FormShow resets the per-showing
 * controls, and FormActivate reloads the lists and restores the saved choice. pointStep derives
 * PointSymbol from the chosen point, and showSymbol displays the code the delivery choice yields.
 */
#include "order/Odbior.h"
#include "order/rules/Edition.h"

#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Messages.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Pictures.h"
#include "widgets/Wcbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

constexpr unsigned WindowColour = 0xD1D3D4;
// Section of the settings file holding the saved city and point indices.
const QString SettingsSection = QStringLiteral("Odbior");
const QString LabSite = QStringLiteral("www.zenkavo.pl");
const QString SecondLabSite = QStringLiteral("zenkavo-lab.pl");

// Line ends become blanks, a CR LF pair one blank.
QString withoutLineEnds(QString text)
{
    // The pair is replaced first, or CR LF would become two blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        text.replace(c, QLatin1Char(' '));
    return text;
}

// Every kind of line end (CR LF, CR, LF, the paragraph and line separators
// of a selection) becomes one LF, the memo's own line break.
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        text.replace(c, QLatin1Char('\n'));
    return text;
}

// The length a text has in the memo's limit: a line break is CR LF, two.
int memoLength(const QString& text)
{
    const QString lines = withLineFeeds(text);
    // Example: "ab", LF, "cd" has 5 characters and one LF, so it counts 6.
    return int(lines.size() + lines.count(QLatin1Char('\n')));
}

// The longest start of `text` (line feeds only) within `room`.
QString cutToRoom(const QString& text, int room)
{
    int used = 0;
    qsizetype n = 0;
    // Stops at the first character that does not fit, so only a whole prefix is kept: "ab", LF,
    // "c" within 4 keeps "ab" and the LF, since c would make 5.
    for (; n < text.size(); ++n) {
        const int cost = text.at(n) == QLatin1Char('\n') ? 2 : 1;
        if (used + cost > room)
            break;
        used += cost;
    }
    return text.left(n);
}

} // namespace

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(const QString& title, int columns, QWidget* parent)
    : QGroupBox(title, parent), columns_(qMax(1, columns)), group_(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setVerticalSpacing(0);
}

void TRadioGroup::setItems(const QStringList& items)
{
    // Deleting the old buttons also takes them out of the group and the grid before the new ones
    // are laid out.
    qDeleteAll(group_->buttons());
    items_ = items;
    auto* grid = static_cast<QGridLayout*>(layout());
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items.at(i), this);
        rb->setFocusPolicy(Qt::NoFocus);
        group_->addButton(rb, i);
        // Filled row by row: with 6 columns, item 7 (index 6) starts the second row.
        grid->addWidget(rb, i / columns_, i % columns_);
    }
}

int TRadioGroup::ItemIndex() const
{
    // Gives -1 when no button is checked.
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (QRadioButton* rb = button(index)) {
        rb->setChecked(true);
        return;
    }
    // An out-of-range index unchecks every button; an exclusive group will not release its checked
    // button, so exclusivity is lifted for that one change.
    if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

QRadioButton* TRadioGroup::button(int index) const
{
    // Gives nullptr for an id the group does not hold, which setItemIndex relies on.
    return qobject_cast<QRadioButton*>(group_->button(index));
}

// ---------------------------------------------------------------------- TMemo

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // The Tab key moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
    // Every change, including ones that bypass keys and paste, passes through enforce.
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::enforce);
}

QString TMemo::Text() const
{
    // Line breaks come out as CR LF, the form the length limit counts.
    QString text = withLineFeeds(toPlainText());
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Enter counts as two places and, through insertLimited, is refused when fewer than two
    // remain.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertLimited(QStringLiteral("\n"));
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Only printable keys are measured; editing and control keys go through untouched.
    if (maxLength_ > 0 && !typed.isEmpty() && typed.at(0).isPrint()) {
        // The selection is subtracted because typing replaces it. Example: with limit 380, 380
        // used and nothing selected, a letter is refused; with one letter selected, it is
        // accepted.
        const int kept = memoLength(toPlainText()) - memoLength(textCursor().selectedText());
        if (kept + memoLength(typed) > maxLength_) {
            event->accept(); // refused, as a full edit refuses a key
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    // Paste and drop insert plain text only, cut to the room left; data without text is ignored.
    if (source && source->hasText())
        insertLimited(source->text());
}

void TMemo::insertLimited(QString text)
{
    text = withLineFeeds(text);
    if (maxLength_ > 0) {
        const int kept = memoLength(toPlainText()) - memoLength(textCursor().selectedText());
        // Example: with 5 places left, "abc", LF, "de" keeps "abc" and the LF, which cost 5.
        text = cutToRoom(text, qMax(0, maxLength_ - kept));
    }
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    // Setting the cursor back leaves the caret after the inserted text.
    setTextCursor(cursor);
}

// Whatever way text arrived (an input method, text set by code), the memo
// keeps its line breaks as its own and stays within its limit.
void TMemo::enforce()
{
    // setPlainText below raises textChanged again, and this flag stops that nested call.
    if (enforcing_)
        return;
    const QString text = toPlainText();
    QString kept = withLineFeeds(text);
    if (maxLength_ > 0)
        kept = cutToRoom(kept, maxLength_);
    // Text that needs no change is left alone, so the caret stays where it was.
    if (kept == text)
        return;
    enforcing_ = true;
    setPlainText(kept);
    // A rewrite loses the caret position, so the caret is put at the end.
    moveCursor(QTextCursor::End);
    enforcing_ = false;
}

// ------------------------------------------------------------------ TFOdbior

TFOdbior::TFOdbior(QWidget* parent) : zk::Form(parent)
{
    setObjectName(QStringLiteral("FOdbior"));
    setWindowTitle(QStringLiteral("Punkt odbioru"));
    // Single fixed border with only the minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setKeyPreview(true);
    buildLayout();
}

void TFOdbior::buildLayout()
{
    // Every control sits at fixed coordinates, so the window size is fixed too; DalejBtn's
    // position below is computed from this width.
    setFixedSize(620, 610);

    Logo = new TWCButton(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    // The same picture is used in every button state, so the logo does not change when pressed.
    Logo->setPicFrom(logoPicture());
    Logo->setPicTo(logoPicture());
    Logo->setPicDown(logoPicture());
    Logo->move(10, 10);
    Logo->setCursor(Qt::PointingHandCursor);
    connect(Logo, &TWCButton::OnClick, this, &TFOdbior::LogoClick);

    // The point area.
    Border2 = new QFrame(this);
    Border2->setObjectName(QStringLiteral("Border2"));
    Border2->setFrameShape(QFrame::StyledPanel);
    Border2->setGeometry(120, 10, 490, 212);

    Label1 = plainLabel(Border2, "Label1", QStringLiteral("Miasto:"), {10, 12, 60, 20});
    Miasto = new QComboBox(Border2);
    Miasto->setObjectName(QStringLiteral("Miasto"));
    Miasto->setEditable(false);
    Miasto->setGeometry(75, 10, 405, 24);
    // activated fires only on the user's choice, not on setCurrentIndex, so loading and restoring
    // the lists does not come here.
    connect(Miasto, &QComboBox::activated, this, &TFOdbior::MiastoChange);

    Label3 = plainLabel(Border2, "Label3", QStringLiteral("Punkt:"), {10, 42, 60, 20});
    Punkt = new QComboBox(Border2);
    Punkt->setObjectName(QStringLiteral("Punkt"));
    Punkt->setEditable(false);
    Punkt->setGeometry(75, 40, 405, 24);
    connect(Punkt, &QComboBox::activated, this, &TFOdbior::PunktChange);

    Label5 = plainLabel(Border2, "Label5", QStringLiteral("Symbol:"), {10, 70, 60, 20});
    Symbol = plainLabel(Border2, "Symbol", QString(), {75, 70, 405, 20});
    QFont bold = Symbol->font();
    bold.setBold(true);
    Symbol->setFont(bold);

    Label10 =
        plainLabel(Border2, "Label10", QStringLiteral("Ceny zdjęć mogą się różnić w zależności od wybranego punktu"),
                   {10, 94, 470, 20});
    QPalette red = Label10->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label10->setPalette(red);
    Label10->setCursor(Qt::PointingHandCursor);
    // A label has no click signal; eventFilter turns a left-button release on it into
    // Label10Click.
    Label10->installEventFilter(this);
    Label10->hide();

    PocztaBox = new QCheckBox(QStringLiteral("Odbiorę u listonosza lub za zaliczeniem pocztowym"), Border2);
    PocztaBox->setObjectName(QStringLiteral("PocztaBox"));
    PocztaBox->setGeometry(10, 118, 470, 22);
    // toggled also fires when code changes the box, so FormShow forcing postal delivery runs
    // PocztaBoxClick as well.
    connect(PocztaBox, &QCheckBox::toggled, this, &TFOdbior::PocztaBoxClick);

    InnyBox = new QCheckBox(QStringLiteral("Inny adres niż podany w formularzu zgłoszeniowym"), Border2);
    InnyBox->setObjectName(QStringLiteral("InnyBox"));
    InnyBox->setGeometry(30, 144, 450, 22);
    // The other-address box and the address field are enabled only with postal delivery, by
    // PocztaBoxClick.
    InnyBox->setEnabled(false);
    connect(InnyBox, &QCheckBox::toggled, this, &TFOdbior::InnyBoxClick);

    Adres = new QLineEdit(Border2);
    Adres->setObjectName(QStringLiteral("Adres"));
    Adres->setGeometry(30, 172, 450, 24);
    Adres->setEnabled(false);
    // The address goes into one line of every order file.
    connect(Adres, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString oneLine = withoutLineEnds(text);
        if (oneLine != text)
            Adres->setText(oneLine);
    });

    // Invoice and card payment.
    FakturaBox = pictureButton(this, "FakturaBox", QStringLiteral("pole wyboru"), {10, 232});
    FakturaBox->setCheck(true);
    Label4 = plainLabel(this, "Label4", QStringLiteral("chcę fakturę"), {76, 247, 150, 20});
    KartaVISA = pictureButton(this, "KartaVISA", QStringLiteral("pole wyboru"), {250, 232});
    KartaVISA->setCheck(true);
    KartaVISA->hide();
    Label7 = plainLabel(this, "Label7", QStringLiteral("płatność kartą"), {316, 247, 150, 20});
    Label7->hide();

    // Border for all photos.
    Ramka4Box = pictureButton(this, "Ramka4Box", QStringLiteral("ramka 4 mm"), {10, 292});
    Ramka4Box->setCheck(true);
    connect(Ramka4Box, &TWCButton::OnMouseUp, this, &TFOdbior::Ramka4BoxMouseUp);
    Ramka10Box = pictureButton(this, "Ramka10Box", QStringLiteral("ramka 10 mm"),
                               {Ramka4Box->x() + Ramka4Box->width() + 6, 292});
    Ramka10Box->setCheck(true);
    connect(Ramka10Box, &TWCButton::OnMouseUp, this, &TFOdbior::Ramka10BoxMouseUp);
    Label6 = plainLabel(this, "Label6", QStringLiteral("wszystkie zdjęcia z ramką"),
                        {Ramka10Box->x() + Ramka10Box->width() + 8, 302, 250, 20});

    RamkaKolor = new TRadioGroup(QStringLiteral("Kolor ramki"), 6, this);
    RamkaKolor->setObjectName(QStringLiteral("RamkaKolor"));
    RamkaKolor->setGeometry(10, 340, 600, 50);
    RamkaKolor->setEnabled(false);
    Label9 =
        plainLabel(this, "Label9", QStringLiteral("Wybór opcji Ramka dotyczy wszystkich zdjęć dla tego zlecenia !"),
                   {10, 394, 600, 20});

    // Summary and remarks take turns at one place.
    Label11 = plainLabel(this, "Label11", QStringLiteral("Wciśnij klawisz F10 aby dodać uwagi do zlecenia"),
                         {10, 420, 600, 20});
    UwagiLab = plainLabel(this, "UwagiLab", QStringLiteral("Uwagi do zlecenia można wpisać w oknie poniżej:"),
                          {10, 420, 600, 20});
    UwagiLab->hide();
    Nalepka = new QPlainTextEdit(this);
    Nalepka->setObjectName(QStringLiteral("Nalepka"));
    Nalepka->setReadOnly(true);
    Nalepka->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Nalepka->setGeometry(10, 442, 600, 84);
    Uwagi = new TMemo(this);
    Uwagi->setObjectName(QStringLiteral("Uwagi"));
    // The limit counts a line break as two, matching the CR LF that Text() returns.
    Uwagi->setMaxLength(380);
    // Shares Nalepka's place, and F10 switches between summary and remarks.
    Uwagi->setGeometry(Nalepka->geometry());
    Uwagi->hide();

    // Where the order goes.
    WrocBtn = pictureButton(this, "WrocBtn", QStringLiteral("wróć"), {10, 540});
    connect(WrocBtn, &TWCButton::OnClick, this, &TFOdbior::WrocBtnClick);
    DalejBtn = pictureButton(this, "DalejBtn", QStringLiteral("wyślij"), {0, 540});
    // Right-aligned 10 pixels from the window edge; this needs the button's own width, so it is
    // moved after it exists.
    DalejBtn->move(width() - 10 - DalejBtn->width(), 540);
    connect(DalejBtn, &TWCButton::OnClick, this, &TFOdbior::DalejBtnClick);
    Nagraj = pictureButton(this, "Nagraj", QStringLiteral("znak nagraj"), {0, 540});
    Nagraj->move(DalejBtn->x() - 40 - Nagraj->width(), 540);
    connect(Nagraj, &TWCButton::OnClick, this, &TFOdbior::NagrajClick);
    // Centred under Nagraj, 20 pixels wider on each side.
    Label2 = plainLabel(this, "Label2", QStringLiteral("nagraj na CD"),
                        {Nagraj->x() - 20, 540 + Nagraj->height() + 2, Nagraj->width() + 40, 16});
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void TFOdbior::setOrderContext(int paperCode, const QString& summaryText, int serviceKind)
{
    // FormShow reads these three values, so they must be set before the window is shown.
    paperCode_ = paperCode;
    summary_ = summaryText;
    serviceKind_ = serviceKind;
}

DeliveryChoice TFOdbior::deliveryChoice() const
{
    return {PointSymbol, Punkt->currentText(), PocztaBox->isChecked(), InnyBox->isChecked(), Adres->text()};
}

// --- edition and settings of the main window

bool TFOdbior::labBrand() const
{
    return CurrentEdition().LabBrand;
}

int TFOdbior::priceVariant() const
{
    return CurrentEdition().PriceVariant;
}

bool TFOdbior::brandedInstall() const
{
    return CurrentEdition().BrandedInstall;
}

zk::IniFile TFOdbior::settings() const
{
    // An injected settings object is used when present; otherwise the ini file in the application
    // folder is read.
    if (settings_)
        return *settings_;
    return zk::IniFile(zk::AppFile(QStringLiteral("zenkavo.ini")));
}

// --- showing and activation

void TFOdbior::FormShow()
{
    // Service kinds up to prints show the border controls; other kinds hide them.
    const bool prints = serviceKind_ <= ServicePrints;
    for (QWidget* w :
         {static_cast<QWidget*>(Label9), static_cast<QWidget*>(RamkaKolor), static_cast<QWidget*>(Ramka4Box),
          static_cast<QWidget*>(Ramka10Box), static_cast<QWidget*>(Label6)})
        w->setVisible(prints);

    // Price variant 2 has no point choice: city and point are hidden, and postal delivery is
    // forced, which runs PocztaBoxClick through toggled when the box changes.
    if (priceVariant() == 2) {
        for (QWidget* w : {static_cast<QWidget*>(Miasto), static_cast<QWidget*>(Punkt), static_cast<QWidget*>(Label1),
                           static_cast<QWidget*>(Label3)})
            w->hide();
        PocztaBox->setChecked(true);
    }

    // Theta paper offers only the first two colours, so indices 0 and 1 name the same colours in
    // both lists.
    const QStringList colours =
        paperCode_ == PaperTheta
            ? QStringList{QStringLiteral("biała"), QStringLiteral("czarna")}
            : QStringList{QStringLiteral("biała"),    QStringLiteral("czarna"),  QStringLiteral("żółta"),
                          QStringLiteral("czerwona"), QStringLiteral("zielona"), QStringLiteral("niebieska")};
    RamkaKolor->setItems(colours);
    // Each showing starts with no colour and no border; choosing a border enables the colours
    // again.
    RamkaKolor->setItemIndex(-1);
    RamkaKolor->setEnabled(false);
    Ramka4Box->setDown(false);
    Ramka10Box->setDown(false);

    Nalepka->setPlainText(summary_);

    // FormActivate clears FirstShow, so the colours are filled only while no activation has yet
    // run.
    if (FirstShow) {
        fillWith(this, WindowColour, QPalette::Window);
        fillWith(Border2, WindowColour, QPalette::Window);
        fillWith(Nalepka, WindowColour, QPalette::Base);
    }

    // The remarks are hidden again at each showing, but their text stays.
    Uwagi->hide();
    UwagiLab->hide();
    Label11->show();
    centerOnScreen();
}

void TFOdbior::FormActivate()
{
    // The route stays 0 until a button chooses one, so a window closed any other way counts as
    // back.
    OrderRoute = 0;
    Miasto->clear();
    Punkt->clear();
    // Cleared so that chosenPoint cannot reach the points of an earlier activation.
    catalogue_ = {};
    FirstShow = false;

    // A branded installation uses its own list when the file exists; without the file it falls
    // back to the catalogue but does not restore the saved choice.
    if (brandedInstall() && QFile::exists(zk::AppFile(kBrandedPointsFile))) {
        loadBrandedList();
    } else {
        loadCatalogue();
        if (!brandedInstall())
            restoreSavedChoice();
    }
    // The one run of the activation that may show the partner notice.
    pointStep(true);
}

void TFOdbior::loadBrandedList()
{
    const std::optional<BrandedPoints> list = ReadBrandedPoints(zk::AppFile(kBrandedPointsFile));
    // An unreadable list leaves city and point empty, so pickUpReady refuses to continue until
    // postal delivery or another address is chosen.
    if (!list) {
        qWarning("FOdbior: %s cannot be read", qPrintable(kBrandedPointsFile));
        return;
    }
    if (list->city)
        Miasto->addItem(*list->city);
    for (const BrandedPoint& p : list->points) {
        Punkt->addItem(p.text);
        // PointSymbol ends as the code of the last point even though the first is chosen;
        // pointStep then looks up the chosen point's text.
        PointSymbol = p.code;
    }
    Miasto->setCurrentIndex(Miasto->count() > 0 ? 0 : -1);
    Punkt->setCurrentIndex(Punkt->count() > 0 ? 0 : -1);
}

void TFOdbior::loadCatalogue()
{
    const QString path = zk::AppFile(PointCatalogueFile(serviceKind_));
    CatalogueRead read = ReadPointCatalogue(path);
    // A damaged catalogue is deleted, and the lists stay empty for this activation.
    if (read.status == CatalogueStatus::Damaged) {
        // A cache of the lab's list: the next login downloads it again.
        qWarning("FOdbior: damaged point catalogue %s deleted", qPrintable(path));
        if (!QFile::remove(path))
            qWarning("FOdbior: cannot delete %s", qPrintable(path));
        return;
    }
    // Any status other than Loaded leaves the lists empty without a message.
    if (read.status != CatalogueStatus::Loaded)
        return;
    catalogue_ = std::move(read.catalogue);
    for (const CatalogueCity& city : catalogue_.cities)
        Miasto->addItem(city.Nazwa);
    Miasto->setCurrentIndex(Miasto->count() > 0 ? 0 : -1);
    // Passing false shows no partner notice while the lists are being filled.
    fillPoints(false);
}

void TFOdbior::restoreSavedChoice()
{
    const zk::IniFile ini = settings();
    const int city = ini.readInteger(SettingsSection, QStringLiteral("Miasto"), 0);
    // A saved city 0 is treated as no saved choice, and the first city is chosen.
    if (city >= 1) {
        // A saved index beyond the current list chooses no city, and fillPoints then leaves Punkt
        // empty.
        Miasto->setCurrentIndex(city < Miasto->count() ? city : -1);
        fillPoints(false);
        const int point = ini.readInteger(SettingsSection, QStringLiteral("Punkt"), 0);
        // A saved -1 keeps the first point that fillPoints chose. Example: saved point 7 with 4
        // points chooses none.
        if (point != -1)
            Punkt->setCurrentIndex(point >= 0 && point < Punkt->count() ? point : -1);
    } else {
        Miasto->setCurrentIndex(Miasto->count() > 0 ? 0 : -1);
        fillPoints(false);
    }
}

// --- cities and points

void TFOdbior::MiastoChange()
{
    fillPoints(true);
}

// The points of the chosen city, the first one chosen; then the point step.
// A branded installation keeps its own list.
void TFOdbior::fillPoints(bool mayWarn)
{
    if (!brandedInstall()) {
        Punkt->clear();
        const int city = Miasto->currentIndex();
        // An invalid city leaves Punkt empty and skips pointStep.
        if (city >= 0 && city < int(catalogue_.cities.size())) {
            for (const CataloguePoint& p : catalogue_.cities[size_t(city)].points)
                Punkt->addItem(p.Adr);
            Punkt->setCurrentIndex(Punkt->count() > 0 ? 0 : -1);
            pointStep(mayWarn);
        }
    }
    // Price variant 2 reports PARTNER whatever the point.
    if (priceVariant() == 2) {
        PointSymbol = QStringLiteral("PARTNER");
        showSymbol();
    }
}

void TFOdbior::PunktChange()
{
    pointStep(true);
}

const CataloguePoint* TFOdbior::chosenPoint() const
{
    const int city = Miasto->currentIndex();
    const int point = Punkt->currentIndex();
    if (city < 0 || city >= int(catalogue_.cities.size()))
        return nullptr;
    const auto& points = catalogue_.cities[size_t(city)].points;
    if (point < 0 || point >= int(points.size()))
        return nullptr;
    return &points[size_t(point)];
}

void TFOdbior::pointStep(bool mayWarn)
{
    if (Punkt->currentIndex() < 0) {
        // No point: no code that an order could carry beside an empty point text.
        PointSymbol.clear();
    } else if (brandedInstall()) {
        // The branded list is read again from the file and the code is found by the point's text;
        // with no match, PointSymbol stays as it was.
        if (const std::optional<BrandedPoints> list = ReadBrandedPoints(zk::AppFile(kBrandedPointsFile))) {
            if (const std::optional<QString> code = list->codeOf(Punkt->currentText()))
                PointSymbol = *code;
        }
    } else if (const CataloguePoint* point = chosenPoint()) {
        PointSymbol = point->Abr;
        showSymbol();
        // The partner notice needs a caller that allows warning, a point that is not a partner,
        // and the lab-brand edition.
        if (mayWarn && !point->isPartner() && labBrand())
            zk::ShowMessage(QStringLiteral("Wybrany punkt nie jest partnerem firmy Lumikor. Ceny zdjęć w tym punkcie "
                                           "mogą się różnić od naszego cennika."));
    }
    if (priceVariant() == 2)
        PointSymbol = QStringLiteral("PARTNER");
    showSymbol();
}

// The code that the delivery choice yields, as the order writers send it.
void TFOdbior::showSymbol()
{
    // The other-address box takes precedence over postal delivery, which takes precedence over the
    // chosen point's code.
    if (InnyBox->isChecked())
        Symbol->setText(QStringLiteral("YYY"));
    else if (PocztaBox->isChecked())
        Symbol->setText(priceVariant() == 2 ? QStringLiteral("PARTNER") : QStringLiteral("XXX"));
    else
        Symbol->setText(PointSymbol);
}

// --- delivery

void TFOdbior::PocztaBoxClick()
{
    const bool post = PocztaBox->isChecked();
    // Postal delivery enables the address fields and disables the point choice, and unchecking it
    // does the reverse.
    InnyBox->setEnabled(post);
    Adres->setEnabled(post);
    Miasto->setEnabled(!post);
    Punkt->setEnabled(!post);
    if (priceVariant() == 2)
        PointSymbol = QStringLiteral("PARTNER");
    showSymbol();
    // Leaving postal delivery also clears the other address and works out the point again,
    // including its notice.
    if (!post) {
        InnyBox->setChecked(false);
        pointStep(true);
    }
}

void TFOdbior::InnyBoxClick()
{
    if (!InnyBox->isChecked() && priceVariant() == 2)
        PointSymbol = QStringLiteral("PARTNER");
    showSymbol();
}

// --- border

void TFOdbior::Ramka4BoxMouseUp()
{
    borderReleased(Ramka10Box);
}

void TFOdbior::Ramka10BoxMouseUp()
{
    borderReleased(Ramka4Box);
}

// At most one border; a border chosen starts at white.
void TFOdbior::borderReleased(TWCButton* other)
{
    // Releasing one border button raises the other, so at most one border stays down.
    other->setDown(false);
    const bool border = Ramka4Box->Down() || Ramka10Box->Down();
    RamkaKolor->setEnabled(border);
    // Example: 4 mm down gives the first colour, index 0; both up give no colour, -1.
    RamkaKolor->setItemIndex(border ? 0 : -1);
}

// --- remarks

bool TFOdbior::FormKeyDown(QKeyEvent* event)
{
    // Only F10 is handled, and the return value says whether it was.
    if (event->key() != Qt::Key_F10)
        return false;
    // The three start in opposite states, so each F10 swaps summary and remarks.
    Uwagi->setVisible(!Uwagi->isVisible());
    UwagiLab->setVisible(!UwagiLab->isVisible());
    Label11->setVisible(!Label11->isVisible());
    if (Uwagi->isVisible())
        Uwagi->setFocus();
    return true;
}

// --- leaving the window

bool TFOdbior::pickUpReady()
{
    if (PocztaBox->isChecked() || InnyBox->isChecked())
        return true;
    // A point also needs a non-empty code, which pointStep clears when no point is chosen.
    if (Punkt->currentIndex() >= 0 && !PointSymbol.isEmpty())
        return true;
    zk::ShowMessage(QStringLiteral("Wybierz punkt odbioru zdjęć."));
    return false;
}

void TFOdbior::finish(int route)
{
    OrderRoute = route;
    // Route 0 is back and cancels; 1 (burn) and 2 (send) accept.
    setModalResult(route == 0 ? zk::mrCancel : zk::mrOk);
    close();
}

void TFOdbior::DalejBtnClick()
{
    if (!pickUpReady())
        return;
    // Only sending saves the city and point indices; burning and going back leave the saved choice
    // as it was.
    zk::IniFile ini = settings();
    // A failed city write skips the point write; either failure is only logged, and the order
    // still goes on.
    if (!ini.writeInteger(SettingsSection, QStringLiteral("Miasto"), Miasto->currentIndex()) ||
        !ini.writeInteger(SettingsSection, QStringLiteral("Punkt"), Punkt->currentIndex()))
        qWarning("FOdbior: the pick-up choice cannot be saved in %s", qPrintable(ini.fileName()));
    finish(2);
}

void TFOdbior::NagrajClick()
{
    if (!pickUpReady())
        return;
    finish(1);
}

void TFOdbior::WrocBtnClick()
{
    finish(0);
}

// --- links

void TFOdbior::LogoClick()
{
    zk::OpenUrl(labBrand() ? QStringLiteral("https://") + LabSite + QStringLiteral("/index.php?&action=p_zenkavo_6")
                           : QStringLiteral("http://") + SecondLabSite + QStringLiteral("/pomoc/"));
}

void TFOdbior::Label10Click()
{
    zk::OpenUrl(QStringLiteral("https://") + LabSite + QStringLiteral("/index.php?&action=k_punkty_przyjec"));
}

bool TFOdbior::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label10 && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // A release counts only with the left button and inside the label, so dragging off the
        // label cancels the click.
        if (me->button() == Qt::LeftButton && Label10->rect().contains(me->position().toPoint())) {
            Label10Click();
            return true;
        }
    }
    // Every other event goes to the form's own filter.
    return zk::Form::eventFilter(watched, event);
}

// Null until a window is assigned; TakeOrderOptions checks it before reading.
TFOdbior* FOdbior = nullptr;
