#include "lab/Leci.h"
#include "order/rules/Edition.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "lab/Data.h"
#include "lab/Wysylaniethread.h"
#include "lab/rules/LabHosts.h"
#include "lab/rules/UploadServers.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Order.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace {

constexpr unsigned kFrameColour = 0x808080;
constexpr unsigned kTitleColour = 0x404040;
constexpr unsigned kPanelColour = 0xD1D3D4;
constexpr unsigned kThumbColour = 0xE1E3E4;
constexpr unsigned kBorderColour = 0x008000; // green
constexpr unsigned kNavy = 0x800000;

const QString kInterrupt = QStringLiteral("przerwij operację");
const QString kClose = QStringLiteral("zamknij");
const QString kStillOpen =
    QStringLiteral("Połączenie nie może zostać wznowione ponieważ nie zostało jeszcze zamknięte.");
const QString kDeleteQuestion = QStringLiteral("Czy chesz usunąć zdjęcia wysłane już na serwer?");
const QString kClosing = QStringLiteral("Zamykanie połączenia...");
const QString kTrayTip = QStringLiteral("Otwarcie klienta Zenkavo");

// The window's labels take their colours as BGR values.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry, int pixelSize, bool bold,
              unsigned bgr, Qt::Alignment align)
{
    return placedLabel(parent, QString::fromLatin1(name), text, geometry, pixelSize, bold, zk::fromBgr(bgr), align);
}

// The small navy label under a picture button.
QLabel* buttonLabel(QWidget* parent, const char* name, const QString& text, TWCButton* under)
{
    const QRect r(under->x() - 30, under->y() + under->height() + 1, under->width() + 60, 28);
    return label(parent, name, text, r, 11, false, kNavy, Qt::AlignHCenter | Qt::AlignTop);
}

zk::ThumbList* thumbList(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new zk::ThumbList(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    list->setSingleRow(true);
    list->setThumbSize(QSize(160, 130));
    list->setViewBackground(zk::fromBgr(kPanelColour));
    list->setThumbBackground(zk::fromBgr(kThumbColour));
    list->setMouseSelection(false);
    list->setKeyboardSelection(false);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(
        list, &zk::ThumbList::itemDraw, list,
        [](QPainter& p, int, const QRect&, const QRect& cell) {
            p.setPen(QPen(zk::fromBgr(kBorderColour), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        },
        Qt::DirectConnection);
    return list;
}

int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

// The program's icon for the notification area: the main window's, else one
// drawn here.
QIcon programIcon()
{
    QIcon icon = A ? A->windowIcon() : QIcon();
    if (!icon.isNull())
        return icon;
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(zk::fromBgr(kNavy), 2));
    p.setBrush(zk::fromBgr(kThumbColour));
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("Z"));
    p.end();
    return QIcon(pm);
}

// Shows a window again, also when it was minimised.
void bringBack(QWidget* w)
{
    if (!w)
        return;
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

TFLeci::TFLeci(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FLeci");
    setWindowTitle("Wysyłanie zdjęć");
    setBorderless(true);
    buildLayout();

    connect(WrocBtn, &TWCButton::OnClick, this, &TFLeci::WrocBtnClick);
    connect(Polacz, &TWCButton::OnClick, this, &TFLeci::PolaczClick);
    connect(Do2, &TWCButton::OnClick, this, &TFLeci::Do2Click);

    // The progress of an upload, reported on the requesting thread, reaches
    // the controls in the window thread, in order with the thread's own calls.
    if (DM) {
        connect(
            DM, &TDM::BarSmallStarted, this,
            [this](qint64 expected) {
                BarSmall->setRange(0, clampToInt(expected));
                BarSmall->setValue(0);
            },
            Qt::QueuedConnection);
        connect(
            DM, &TDM::BarSmallProgress, this,
            [this](qint64 count, const QString& rateText) {
                BarSmall->setValue(clampToInt(count));
                Wielkosc->setText(rateText);
            },
            Qt::QueuedConnection);
        connect(
            DM, &TDM::UploadWorkEnded, this,
            [this] {
                Wyslano->setText(TDM::SentText(photoCount_, Multi->count()));
                Wielkosc->clear();
                BarSmall->setValue(0);
            },
            Qt::QueuedConnection);
    }
    centerOnScreen();
}

void TFLeci::buildLayout()
{
    constexpr int W = 760;
    constexpr int H = 436;
    setFixedSize(W, H);
    fillWith(this, kFrameColour);

    Panel4 = colourPanel(this, QRect(0, 0, W, 30), kTitleColour, "Panel4");
    Label9 = label(Panel4, "Label9", windowTitle(), QRect(10, 0, W - 20, 30), 13, true, 0xFFFFFF,
                   Qt::AlignLeft | Qt::AlignVCenter);
    enableDrag(Panel4);
    enableDrag(Label9);

    QWidget* body = colourPanel(this, QRect(2, 32, W - 4, 308), kPanelColour, "Panel3");
    QWidget* statusPanel = colourPanel(body, QRect(10, 8, W - 24, 28), kThumbColour, "Panel2");
    StatusLab =
        label(statusPanel, "StatusLab", QString(), QRect(0, 0, W - 24, 28), 13, true, 0x000000, Qt::AlignCenter);
    BarMulti = progressBar(body, "BarMulti", QRect(10, 44, W - 24, 16));
    BarSmall = progressBar(body, "BarSmall", QRect(10, 66, W - 24, 16));

    const int half = (W - 24 - 8) / 2;
    label(body, "Label3", QStringLiteral("Zdjęcia do wysłania - Twój komputer"), QRect(10, 92, half, 20), 12, true,
          kNavy, Qt::AlignLeft | Qt::AlignVCenter);
    label(body, "Label4", QStringLiteral("Zdjęcia wysłane - serwer Lumikor"), QRect(18 + half, 92, half, 20), 12, true,
          kNavy, Qt::AlignLeft | Qt::AlignVCenter);
    Multi = thumbList(body, "Multi", QRect(10, 114, half, 158));
    Multi->setSelectionStyle(zk::ThumbList::SelectionStyle::Frame);
    Multi->setSelectionColor(zk::fromBgr(kNavy));
    Multi2 = thumbList(body, "Multi2", QRect(18 + half, 114, half, 158));
    Multi2->setSelectionStyle(zk::ThumbList::SelectionStyle::Hidden);

    Wyslano =
        label(body, "Wyslano", QString(), QRect(10, 278, half, 22), 12, true, kNavy, Qt::AlignLeft | Qt::AlignVCenter);
    Wielkosc = label(body, "Wielkosc", QString(), QRect(18 + half, 278, half, 22), 12, false, kNavy, Qt::AlignCenter);

    Panel1 = colourPanel(this, QRect(2, 342, W - 4, H - 344), kPanelColour, "Panel1");
    WrocBtn = pictureButton(Panel1, "WrocBtn", QStringLiteral("znak wróć"), QPoint(40, 6));
    Label1 = buttonLabel(Panel1, "Label1", kInterrupt, WrocBtn);
    Polacz = pictureButton(Panel1, "Polacz", QStringLiteral("znak połącz"), QPoint((W - 4 - 60) / 2, 6));
    PolaczLab = buttonLabel(Panel1, "PolaczLab", QStringLiteral("połącz ponownie"), Polacz);
    Do2 = pictureButton(Panel1, "Do2", QStringLiteral("znak minimalizacja"), QPoint(W - 4 - 100, 6));
    Label2 = buttonLabel(Panel1, "Label2", QStringLiteral("minimalizacja"), Do2);
    Polacz->hide();
    PolaczLab->hide();
}

QString TFLeci::PaymentPageUrl(bool labBrand)
{
    return LabPageUrl(LabPage::Payment, labBrand);
}

void TFLeci::PrepareFreshSend(bool archive)
{
    if (DM)
        DM->SendFinished = false;
    PrepareOrder = true;
    FreshStart = true;
    ArchiveOrder = archive;
    Wyslano->clear();
    Wielkosc->clear();
}

void TFLeci::CancelSend()
{
    Cancelled = true;
    if (DM)
        DM->SendCancel.cancel();
}

// --- showing and the start of a run ----------------------------------------

void TFLeci::FormShow()
{
    // A showing without FreshStart (the return from the notification area)
    // changes nothing.
    if (FreshStart)
        freshStart();
}

void TFLeci::freshStart()
{
    Polacz->hide();
    PolaczLab->hide();
    FreshStart = false;
    SendingMode = true;
    fillWith(Panel1, kPanelColour);
    Label1->setText(kInterrupt);

    PrepareOrder = true;
    Cancelled = false;
    if (DM)
        DM->SendFinished = false;
    // A new order has no order number yet: a cancel before its session opens
    // deletes nothing, least of all the previous order.
    if (A)
        A->SessionId = 0;

    Multi->clear();
    Multi2->clear();
    copyOrder();
    centerOnScreen();
}

void TFLeci::copyOrder()
{
    // The order's list: the format window's for prints and the photo book;
    // the gadget designer's products otherwise; the main window's list in
    // the mail-only edition.
    zk::ThumbList* source = nullptr;
    if (FWybrane && IsPhotoOrder(FWybrane->PaperCode))
        source = FWybrane->Multi;
    else if (FWybrane)
        source = GadgetProducts();
    if (CurrentEdition().MailOnlyEdition)
        source = A->Multi;
    if (!source)
        return;

    const QColor background = Multi->thumbBackground();
    Multi->lockUpdate();
    for (int i = 0; i < source->count(); ++i) {
        const int j = Multi->appendItem(source->picture(i), source->fileName(i));
        Multi->setFullSize(j, source->fullWidth(i), source->fullHeight(i));
        Multi->setSizeKnown(j, source->sizeKnown(i));
        for (const zk::Caption c : {zk::Caption::Bottom, zk::Caption::Top, zk::Caption::Info}) {
            zk::CaptionStyle style = source->captionStyle(i, c);
            style.background = background;
            Multi->setCaptionStyle(j, c, style);
            Multi->setCaption(j, c, source->caption(i, c));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    Multi->unlockUpdate();
    if (Multi->count() > 0)
        Multi->select(0);
}

void TFLeci::FormActivate()
{
    TWysylanie* thread = A ? A->SendThread : nullptr;
    if (!thread) {
        qWarning("FLeci: no sending thread");
        return;
    }
    if (thread->running()) {
        zk::ShowMessage(kStillOpen);
        return;
    }
    if (FStan)
        FStan->Lista->clear();
    startRun();
}

void TFLeci::startRun()
{
    photoCount_ = Multi->count();
    // A run that starts uncancelled starts with its requests uncut.
    if (DM && !Cancelled)
        DM->SendCancel.reset();
    A->SendThread->Resume();
}

// --- the buttons -----------------------------------------------------------

void TFLeci::WrocBtnClick()
{
    zk::guarded("TFLeci::WrocBtnClick", [this] {
        const bool finished = DM && DM->SendFinished;
        if (Cancelled) {
            // An interrupted send: the photos already on the server may go.
            FPowrot->Label1->setText(kDeleteQuestion);
            FPowrot->ShowModal();
            // The program is ending: no request, no closing.
            if (zk::Form::quitRequested())
                return;
            // Order 0 is no order: a send cancelled before its session
            // began must not delete an earlier one.
            const int session = A ? A->SessionId : 0;
            if (FPowrot->GoBackConfirmed && session != 0 && DM) {
                const zk::HttpResult r = DM->HTTP.get(SessionDeleteUrl(session, CurrentEdition().LabBrand));
                if (!r.ok())
                    qWarning("FLeci: sessdel.php: %s", qPrintable(r.error));
            }
            closeSendingWindow();
        } else if (!finished) {
            // A run is in hand: interrupt it.
            StatusLab->setText(kClosing);
            CancelSend();
            Label1->setText(kClose);
            Polacz->show();
            PolaczLab->show();
            if (FStan)
                FStan->ShowModal();
        } else {
            if (FStan)
                FStan->ShowModal();
            if (zk::Form::quitRequested())
                return;
            if (FOdbior && FOdbior->KartaVISA->Down())
                zk::OpenUrl(PaymentPageUrl(CurrentEdition().LabBrand));
            closeSendingWindow();
        }
    });
}

void TFLeci::PolaczClick()
{
    TWysylanie* thread = A ? A->SendThread : nullptr;
    if (!thread)
        return;
    if (thread->running()) {
        zk::ShowMessage(kStillOpen);
        return;
    }
    BarSmall->setValue(0);
    PrepareOrder = true;
    Cancelled = false;
    FreshStart = false;
    SendingMode = true;
    if (DM)
        DM->SendFinished = false;
    Label1->setText(kInterrupt);
    startRun();
}

void TFLeci::closeSendingWindow()
{
    // The close rule decides; a window put away in the tray closes as well.
    close();
}

void TFLeci::FormClose(zk::CloseAction& action)
{
    const bool finished = DM && DM->SendFinished;
    if (!Cancelled && !finished) {
        action = zk::CloseAction::None;
        return;
    }
    SendingMode = false;
    // Nothing is left to bring back from the notification area.
    removeTrayIcon();
    putAway_ = false;
    putAwayFormatWindow_.clear();
    if (FWybrane && IsPrintPaper(FWybrane->PaperCode) && !CurrentEdition().MailOnlyEdition)
        bringBack(FWybrane);
}

// --- the notification area -------------------------------------------------

void TFLeci::Do2Click()
{
    zk::guarded("TFLeci::Do2Click", [this] {
        // Only the windows on screen are put away, so only they come back.
        putAwayFormatWindow_ = (FWybrane && FWybrane->isVisible()) ? FWybrane : nullptr;
        putAway_ = true;
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            // No notification area to go to: minimise instead. The send goes
            // on and the modal loop keeps running.
            if (putAwayFormatWindow_)
                putAwayFormatWindow_->showMinimized();
            showMinimized();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        if (putAwayFormatWindow_)
            putAwayFormatWindow_->hide();
        hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!A)
            return;
        if (!A->TrayIcon)
            A->TrayIcon = new QSystemTrayIcon(programIcon(), A);
        connect(A->TrayIcon, &QSystemTrayIcon::activated, A, &TA::TrayIconMessage, Qt::UniqueConnection);
        A->TrayIcon->setToolTip(kTrayTip);
        A->TrayIcon->show();
    });
}

void TFLeci::TrayIconMessage(QSystemTrayIcon::ActivationReason reason)
{
    zk::guarded("TFLeci::TrayIconMessage", [this, reason] {
        const bool click = reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context;
        if (!click || !SendingMode)
            return;
        if (putAway_) {
            bringBack(putAwayFormatWindow_);
            bringBack(this);
            putAway_ = false;
            putAwayFormatWindow_.clear();
        }
        raise();
        activateWindow();
        removeTrayIcon();
    });
}

void TFLeci::removeTrayIcon()
{
    if (!A || !A->TrayIcon)
        return;
    QSystemTrayIcon* icon = A->TrayIcon;
    A->TrayIcon = nullptr;
    icon->hide();
    // The icon may be the sender of the click being handled.
    icon->deleteLater();
}

TFLeci* FLeci = nullptr;
