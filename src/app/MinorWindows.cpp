/*
 * Builds several small windows in code, each with fixed pixel geometry and no layouts: a
 * borderless format picker with a single-row thumb list, a topmost wait notice, an about box, a
 * borderless format preview, a panel of three buttons with captions, and a receipt-sized printout.
 * The wait notice's timer pumps events every half second between FormShow and FormClose. The about
 * box routes left clicks on its picture and link labels through its own event filter. The label
 * helper and aboutPicture are shared by the constructors below.
 */
#include "app/MinorWindows.h"

#include "platform/Colors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Wcbutton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// A single border without border icons.
constexpr Qt::WindowFlags kSingleBorder = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Makes the label through arialLabel and then sets its absolute geometry, so every caller passes
// pixel coordinates in the parent.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry, const QColor& colour,
              int pixelSize, bool bold = false)
{
    auto* l = arialLabel(parent, name, text, pixelSize, bold, colour);
    l->setGeometry(geometry);
    return l;
}

// Paints a vertical gradient from a fixed colour at the top to the panel colour at the bottom,
// framed by a 2-pixel line in the window colour. The frame rectangle is inset by 1 and 2 pixels so
// the whole pen width stays inside the image.
QPixmap aboutPicture(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, zk::fromBgr(0xF4F3F1));
    g.setColorAt(1, zk::fromBgr(dialogcolours::kPanel));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(zk::fromBgr(dialogcolours::kWindow), 2));
    p.drawRect(img.rect().adjusted(1, 1, -2, -2));
    p.end();
    return QPixmap::fromImage(img);
}

} // namespace

// --- TFFormat ---

TFFormat::TFFormat(QWidget* parent) : TBorderlessDialog({"FFormat", "", {408, 207}, {}, true, {}}, parent)
{
    // The heading spans the full panel width, so centring it horizontally puts it in the middle of
    // the dialog.
    QLabel* heading = addLabel("Label1", QString::fromUtf8("Proszę wybrać format"), QRect(0, 12, panel()->width(), 20),
                               Qt::black, 13, true);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Formaty = new zk::ThumbList(panel());
    Formaty->setObjectName("Formaty");
    // Centred in the panel: a panel 408 wide gives x = (408 - 271) / 2 = 68.
    Formaty->setGeometry((panel()->width() - 271) / 2, 42, 271, 87);
    Formaty->setThumbSize({85, 60});
    Formaty->setSingleRow(true);
    Formaty->setThumbBackground(Qt::white);
    Formaty->setViewBackground(Qt::white);
    Formaty->setSelectionStyle(zk::ThumbList::SelectionStyle::Frame);
    Formaty->setSelectionColor(Qt::red);

    const QColor navy = zk::fromBgr(dialogcolours::kNavy);
    addLabel("Label2", "anuluj", QRect(90, 150, 80, 16), navy, 11)->setAlignment(Qt::AlignHCenter);
    addLabel("Label3", "wybierz", QRect(234, 150, 80, 16), navy, 11)->setAlignment(Qt::AlignHCenter);
}

// The Add and Remove hooks map to goOn and goBack; the captions wybierz and anuluj under the list
// label them.
void TFFormat::DodajBtnClick()
{
    goOn();
}

void TFFormat::UsunBtnClick()
{
    goBack();
}

// --- TFWait ---

TFWait::TFWait(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FWait");
    // Custom hints with only a title hint leave no border icons, so the notice cannot be closed
    // from its title bar and stays above other windows.
    setWindowFlags(kSingleBorder | Qt::WindowStaysOnTopHint);
    setFixedSize(667, 153);
    // The label takes the whole window rectangle and is centred in it.
    Label1 = label(this, "Label1", QString::fromUtf8("Trwa zachowywanie zdjęcia. Proszę czekać."), rect(),
                   zk::fromBgr(dialogcolours::kPurple), 26, true);
    Label1->setAlignment(Qt::AlignCenter);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFWait::Timer1Timer);
}

// Runs every 500 ms while the notice is shown, so queued events keep being processed; FormShow
// starts the timer and FormClose stops it.
void TFWait::Timer1Timer()
{
    QCoreApplication::processEvents();
}

void TFWait::FormShow()
{
    Timer1->start();
}

void TFWait::FormClose(zk::CloseAction&)
{
    Timer1->stop();
}

// --- TFAbout ---

const char* const TFAbout::kLabSite = "https://www.zenkavo.pl";
const char* const TFAbout::kContact = "mailto:kontakt@zenkavo.pl";
const char* const TFAbout::kDesigners = "https://www.zenkavo.pl/projekt";

TFAbout::TFAbout(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FAbout");
    setWindowTitle("O programie...");
    setWindowFlags(kSingleBorder);
    setFixedSize(399, 200);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(rect());
    Image1->setPixmap(aboutPicture(size()));
    // The picture covers the whole window and is watched by the filter, so a left click anywhere
    // off the links closes the box.
    Image1->installEventFilter(this);

    QLabel* title =
        label(this, "Panel1", "Zenkavo Klient", QRect(20, 24, 359, 32), zk::fromBgr(dialogcolours::kNavy), 19, true);
    title->setAlignment(Qt::AlignCenter);
    // Clicks on the title pass through to the picture beneath it and close the box as well.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Each link is underlined, shows a hand cursor and is watched by the filter, which opens its
    // target on a left press.
    auto link = [&](const char* name, const QString& text, int y) {
        QLabel* l = label(this, name, text, QRect(20, y, 359, 18), Qt::blue, 12);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignHCenter);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    Label4 = link("Label4", "www.zenkavo.pl", 110);
    Label2 = link("Label2", "kontakt@zenkavo.pl", 134);
    Label1 = link("Label1", "projekt graficzny", 158);
}

void TFAbout::FormShow()
{
    fillWith(this, dialogcolours::kPanel);
    centerOnScreen();
}

// Only left presses on the four watched labels are consumed and answered; every other event, and
// every other widget, goes to the base filter.
bool TFAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Image1) {
            DodajBtnClick();
            return true;
        }
        if (watched == Label4) {
            Label4Click();
            return true;
        }
        if (watched == Label2) {
            Label2Click();
            return true;
        }
        if (watched == Label1) {
            Label1Click();
            return true;
        }
    }
    return zk::Form::eventFilter(watched, event);
}

void TFAbout::DodajBtnClick()
{
    close();
}

void TFAbout::Label4Click()
{
    zk::OpenUrl(kLabSite);
}

void TFAbout::Label2Click()
{
    zk::OpenUrl(kContact);
}

void TFAbout::Label1Click()
{
    zk::OpenUrl(kDesigners);
}

// --- TFPodgladFormatu ---

TFPodgladFormatu::TFPodgladFormatu(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FPodgladFormatu");
    setBorderless(true);
    Podglad = new QLabel(this);
    Podglad->setObjectName("Podglad");
    Podglad->move(0, 0);
}

void TFPodgladFormatu::FormShow()
{
    Podglad->adjustSize();
    // The window takes the preview's natural size, at least 1 by 1, so an empty label still gives
    // a window of one pixel.
    resize(Podglad->size().expandedTo({1, 1}));
    // The popup position must be set before the window is shown; it is read here on every show.
    move(PopupLeft, PopupTop);
}

// --- TForm1 ---

TForm1::TForm1(QWidget* parent) : zk::Form(parent)
{
    setObjectName("Form1");
    resize(330, 130);
    const QColor navy = zk::fromBgr(dialogcolours::kNavy);
    auto button = [&](const char* name, const char* face, int x) {
        auto* b = new TWCButton(this);
        b->setObjectName(name);
        applyFaces(b, QString::fromUtf8(face));
        b->move(x, 10);
        return b;
    };
    // Three buttons 110 pixels apart at x 20, 130 and 240; the captions below sit under them in
    // columns of 100, 120 and 100.
    Profil = button("Profil", "znak tak", 20);
    AutoLevelsBtn = button("AutoLevelsBtn", "znak tak", 130);
    PrevBtn = button("PrevBtn", "znak podgląd", 240);
    label(this, "Label1", "Profil ICC", QRect(0, 64, 100, 16), navy, 11)->setAlignment(Qt::AlignHCenter);
    label(this, "Label2", QString::fromUtf8("Autokorekta kolorów"), QRect(100, 64, 120, 16), navy, 11)
        ->setAlignment(Qt::AlignHCenter);
    label(this, "Label3", QString::fromUtf8("podgląd"), QRect(220, 64, 100, 16), navy, 11)
        ->setAlignment(Qt::AlignHCenter);
    label(this, "Label4", QString::fromUtf8("wł. / wył."), QRect(0, 82, 100, 16), navy, 11)
        ->setAlignment(Qt::AlignHCenter);
    label(this, "Label5", QString::fromUtf8("wł. / wył."), QRect(100, 82, 120, 16), navy, 11)
        ->setAlignment(Qt::AlignHCenter);
}

// --- TDruk ---

TDruk::TDruk(QWidget* parent) : zk::Form(parent)
{
    setObjectName("Druk");
    // 80 x 100 mm at 96 dots per inch.
    setFixedSize(302, 378);
    // A white background, as for a printed slip.
    fillWith(this, 0xFFFFFF);
    const QColor ink = Qt::black;
    label(this, "Label1", "Zenkavo Kiosk", QRect(10, 10, 282, 24), ink, 16, true)->setAlignment(Qt::AlignHCenter);
    label(this, "Label2", "Nr zlecenia:", QRect(10, 50, 110, 18), ink, 12);
    // The number, date and total labels start empty and bold; the left-hand labels are their fixed
    // captions.
    Numer = label(this, "Numer", {}, QRect(120, 50, 172, 18), ink, 12, true);
    label(this, "Label3", "Data:", QRect(10, 74, 110, 18), ink, 12);
    Data = label(this, "Data", {}, QRect(120, 74, 172, 18), ink, 12, true);
    label(this, "Label4", QString::fromUtf8("Wartość:"), QRect(10, 98, 110, 18), ink, 12);
    Suma = label(this, "Suma", {}, QRect(120, 98, 172, 18), ink, 12, true);
    label(this, "Label5", QString::fromUtf8("Prosze udać się z paragonem do kasy"), QRect(10, 140, 282, 18), ink, 12)
        ->setAlignment(Qt::AlignHCenter);
}
