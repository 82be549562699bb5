/*
 * Runs the photo-sending window: it copies the order into its left list, hands a snapshot of the
 * order to the sending thread and, through the send* reports, moves each accepted photo from the
 * left list to the right one while updating the bars and counts. Upload progress arrives
 * separately from the data module through queued signals. The back button acts by the run's state:
 * it interrupts a run, offers to delete an interrupted order's photos from the server, or finishes
 * with an optional payment page. FreshStart, SendingMode, deleting_ and the put-away fields decide
 * what showing, closing and the notification-area icon do.
 */
#include "lab/Leci.h"
#include "order/rules/Edition.h"

#include "lab/Data.h"
#include "lab/LabWindowHost.h"
#include "lab/SendRun.h"
#include "lab/rules/LabHosts.h"
#include "lab/rules/UploadServers.h"
#include "order/HandOff.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Opis.h"
#include "order/rules/Order.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"
#include "platform/ui/Aside.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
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

// The back button's caption switches between kInterrupt while a run can be interrupted and kClose
// once it has been.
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
    // The label reaches 30 pixels past each side of the button and sits one pixel below it: a
    // button at x = 40 that is 60 wide gets a label from x = 10, 120 wide.
    const QRect r(under->x() - 30, under->y() + under->height() + 1, under->width() + 60, 28);
    return label(parent, name, text, r, 11, false, kNavy, Qt::AlignHCenter | Qt::AlignTop);
}

zk::ThumbList* thumbList(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new zk::ThumbList(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    // One row of 160x130 thumbnails that the user cannot select by mouse or keyboard; the lists
    // only show the queue and what was sent.
    list->setSingleRow(true);
    list->setThumbSize(QSize(160, 130));
    list->setViewBackground(zk::fromBgr(kPanelColour));
    list->setThumbBackground(zk::fromBgr(kThumbColour));
    list->setMouseSelection(false);
    list->setKeyboardSelection(false);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each cell gets a one-pixel green frame drawn during painting; the rectangle shrinks by one
    // pixel right and bottom so the pen's outline stays inside the cell.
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
    // The progress bars take int: negative sizes show as 0 and sizes above the int range are
    // capped at its maximum.
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

// The program's icon for the notification area: the main window's, else one
// drawn here.
QIcon programIcon(const LabWindowHost* host)
{
    QIcon icon = host ? host->programIcon() : QIcon();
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
                // Multi->count() is read when the signal is handled in the window thread, so it
                // gives the photos still queued at that moment.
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
    // The window has no frame, so the title bar and its label carry the dragging.
    enableDrag(Panel4);
    enableDrag(Label9);

    QWidget* body = colourPanel(this, QRect(2, 32, W - 4, 308), kPanelColour, "Panel3");
    QWidget* statusPanel = colourPanel(body, QRect(10, 8, W - 24, 28), kThumbColour, "Panel2");
    StatusLab =
        label(statusPanel, "StatusLab", QString(), QRect(0, 0, W - 24, 28), 13, true, 0x000000, Qt::AlignCenter);
    BarMulti = progressBar(body, "BarMulti", QRect(10, 44, W - 24, 16));
    BarSmall = progressBar(body, "BarSmall", QRect(10, 66, W - 24, 16));

    // The two lists share the body as halves of (760 - 24 - 8) / 2 = 364 pixels, the right one
    // starting at 18 + 364 = 382, which leaves an 8-pixel gap.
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
    // The reconnect button and its label stay hidden until a run is interrupted from the back
    // button.
    Polacz->hide();
    PolaczLab->hide();
}

QString TFLeci::PaymentPageUrl(bool labBrand)
{
    return LabPageUrl(LabPage::Payment, labBrand);
}

// Prepares the next showing to start over: FreshStart makes FormShow run freshStart, and the
// thread is told to prepare a new order with its ArchiveOrder flag taken from archive.
void TFLeci::PrepareFreshSend(bool archive)
{
    if (DM)
        DM->SendFinished = false;
    if (thread_) {
        thread_->State.PrepareOrder = true;
        thread_->State.ArchiveOrder = archive;
    }
    FreshStart = true;
    Wyslano->clear();
    Wielkosc->clear();
}

void TFLeci::CancelSend()
{
    // Sets the thread's Cancelled flag and cuts the requests that carry SendCancel; each step is
    // skipped when its object is missing.
    if (thread_)
        thread_->State.Cancelled = true;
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

// Starts a new order from scratch: hides the reconnect controls, restores the interrupt caption,
// clears both lists and copies the current order source into the queue; FreshStart is cleared at
// once so a later showing does not repeat this.
void TFLeci::freshStart()
{
    Polacz->hide();
    PolaczLab->hide();
    FreshStart = false;
    SendingMode = true;
    fillWith(Panel1, kPanelColour);
    Label1->setText(kInterrupt);

    if (thread_) {
        thread_->State.PrepareOrder = true;
        thread_->State.Cancelled = false;
    }
    if (DM) {
        DM->SendFinished = false;
        // A new order has no order number yet: a cancel before its session
        // opens deletes nothing, least of all the previous order.
        DM->Session.SessionId = 0;
    }

    Multi->clear();
    Multi2->clear();
    copyOrder();
    centerOnScreen();
}

// The format window's list serves a photo paper, the designer's products anything else; the
// mail-only edition always takes the main window's list instead. The result is nullptr without
// FWybrane outside that edition, or without a host inside it.
zk::ThumbList* TFLeci::orderSource() const
{
    zk::ThumbList* source = nullptr;
    if (FWybrane && IsPhotoOrder(FWybrane->PaperCode))
        source = FWybrane->Multi;
    else if (FWybrane && host_)
        source = host_->gadgetProducts();
    if (CurrentEdition().MailOnlyEdition)
        source = host_ ? host_->mainOrderList() : nullptr;
    return source;
}

void TFLeci::copyOrder()
{
    zk::ThumbList* source = orderSource();
    if (!source)
        return;

    // Each queued item copies the picture, file name, full size and all three captions, with the
    // caption background replaced by this list's thumbnail colour.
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
        // Pending non-input events are handled between items so a long order keeps the windows
        // painting, while user input waits until the copy is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    Multi->unlockUpdate();
    // The first item is selected, which the Frame style draws in navy; an empty queue selects
    // nothing.
    if (Multi->count() > 0)
        Multi->select(0);
}

void TFLeci::FormActivate()
{
    // A missing thread only logs a warning and a running one refuses a second run; otherwise
    // FStan's list of accepted photos is emptied before the run starts.
    if (!thread_) {
        qWarning("FLeci: no sending thread");
        return;
    }
    if (thread_->running()) {
        zk::ShowMessage(kStillOpen);
        return;
    }
    if (FStan)
        FStan->Lista->clear();
    startRun();
}

// Takes, on the window thread, everything the run needs: the host's caption and edition values,
// the service kind, the options, one SourcePhoto per item of the order source and the queue's file
// names in order. Without a host the caption and edition fields keep their defaults and both
// option switches count as off.
RunInputs TFLeci::TakeRunInputs() const
{
    RunInputs in;
    if (host_) {
        in.Caption = host_->programCaption();
        in.MailOnlyEdition = CurrentEdition().MailOnlyEdition;
        in.LabBrand = CurrentEdition().LabBrand;
        in.NewOrderSession = DM && DM->Session.NewOrderSession;
        in.PriceVariant = CurrentEdition().PriceVariant;
        in.ProgramVersion = CurrentEdition().ProgramVersion;
    }
    if (FWybrane)
        in.ServiceKind = FWybrane->ServiceKind;
    in.options = TakeOrderOptions(host_ && host_->professionalMode(), host_ && host_->moreSaturation());
    if (zk::ThumbList* list = orderSource()) {
        in.source.reserve(size_t(list->count()));
        for (int i = 0; i < list->count(); ++i) {
            SourcePhoto p;
            p.path = list->fileName(i);
            // The Info caption carries the format, Top the copies and Bottom the name; items
            // without a TOpis payload keep SourcePhoto's defaults for the profile, levels and
            // format name.
            p.FormatCaption = list->caption(i, zk::Caption::Info);
            p.CopiesCaption = list->caption(i, zk::Caption::Top);
            p.NameCaption = list->caption(i, zk::Caption::Bottom);
            if (const TOpis* opis = list->payload<TOpis>(i)) {
                p.WantProfile = opis->WantProfile;
                p.WantAutoLevels = opis->WantAutoLevels;
                p.AutoLevelsBaked = opis->AutoLevelsBaked;
                p.FormatName = opis->FormatName;
            }
            in.source.push_back(std::move(p));
        }
    }
    for (int i = 0; i < Multi->count(); ++i)
        in.queue << Multi->fileName(i);
    return in;
}

void TFLeci::startRun()
{
    // photoCount_ is the total that the queued end-of-upload handler later pairs with the photos
    // left.
    photoCount_ = Multi->count();
    // A run that starts uncancelled starts with its requests uncut.
    if (DM && !cancelled())
        DM->SendCancel.reset();
    SendJob job;
    job.inputs = TakeRunInputs();
    job.closeAfterSend = FDoWyslania && FDoWyslania->ZamknijBox->isChecked();
    job.view = this;
    job.context = this;
    job.dm = DM;
    // runSource_ remembers the list this run read, so sendPhotoMoved renames items in that list
    // even if the order source changes meanwhile.
    runSource_ = orderSource();
    // thread_ is not checked here: FormActivate and PolaczClick return before calling when it is
    // missing.
    thread_->Resume(std::move(job));
}

// --- the buttons -----------------------------------------------------------

void TFLeci::WrocBtnClick()
{
    // While the delete request runs the event loop keeps going, so a second click, the tray
    // button, reconnecting and closing are all refused by deleting_.
    if (deleting_)
        return;
    zk::guarded("TFLeci::WrocBtnClick", [this] {
        // Three cases: an interrupted send asks whether to delete the photos already sent, a run
        // still in hand is interrupted, and a finished send shows FStan, may open the payment page
        // and closes.
        const bool finished = DM && DM->SendFinished;
        if (cancelled()) {
            // An interrupted send: the photos already on the server may go.
            FPowrot->Label1->setText(kDeleteQuestion);
            FPowrot->ShowModal();
            // The program is ending: no request, no closing.
            if (zk::Form::quitRequested())
                return;
            // Order 0 is no order: a send cancelled before its session
            // began must not delete an earlier one.
            const int session = DM ? DM->Session.SessionId.load() : 0;
            // The delete request goes out only when the question was confirmed and an order number
            // exists; with 0 the window just closes.
            if (FPowrot->GoBackConfirmed && session != 0 && DM) {
                const QString url = SessionDeleteUrl(session, CurrentEdition().LabBrand);
                zk::HttpResult r;
                // The windows keep painting while the lab is asked.
                deleting_ = true;
                deleteCancel_.reset();
                zk::AsideWait cut;
                cut.stop = [this] { deleteCancel_.cancel(); };
                const bool ended = zk::RunAside([&] { r = DM->HTTP.get(url, &deleteCancel_); }, cut);
                deleting_ = false;
                // A failed request is only logged; the window still closes unless RunAside reports
                // that the wait did not end.
                if (!r.ok())
                    qWarning("FLeci: sessdel.php: %s", qPrintable(r.error));
                if (!ended)
                    return;
            }
            closeSendingWindow();
        } else if (!finished) {
            // A run is in hand: interrupt it.
            StatusLab->setText(kClosing);
            // After cancelling, the button's caption becomes kClose and the reconnect controls
            // appear.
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
            // The payment page opens only when FOdbior's KartaVISA button is down, and uses the
            // edition's brand.
            if (FOdbior && FOdbior->KartaVISA->Down())
                zk::OpenUrl(PaymentPageUrl(CurrentEdition().LabBrand));
            closeSendingWindow();
        }
    });
}

// Restarts the run on the photos still queued: Multi is not cleared and nothing is recopied, so
// photos already moved to Multi2 stay there. A missing thread, a running one or a pending delete
// all refuse.
void TFLeci::PolaczClick()
{
    if (!thread_ || deleting_)
        return;
    if (thread_->running()) {
        zk::ShowMessage(kStillOpen);
        return;
    }
    BarSmall->setValue(0);
    thread_->State.PrepareOrder = true;
    thread_->State.Cancelled = false;
    // FreshStart is cleared so a later showing does not rebuild the queue either.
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
    // Closing is refused while the delete request runs and while a run is neither cancelled nor
    // finished.
    const bool finished = DM && DM->SendFinished;
    if (deleting_ || (!cancelled() && !finished)) {
        action = zk::CloseAction::None;
        return;
    }
    SendingMode = false;
    // Nothing is left to bring back from the notification area.
    removeTrayIcon();
    putAway_ = false;
    putAwayFormatWindow_.clear();
    // A format window on a print paper comes back after the send, except in the mail-only edition.
    if (FWybrane && IsPrintPaper(FWybrane->PaperCode) && !CurrentEdition().MailOnlyEdition)
        bringBack(FWybrane);
}

// --- the notification area -------------------------------------------------

void TFLeci::Do2Click()
{
    if (deleting_)
        return;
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
        // An icon is created whenever none exists, also after removeTrayIcon dropped the last one;
        // UniqueConnection keeps a reused icon from getting the handler twice.
        if (!TrayIcon)
            TrayIcon = new QSystemTrayIcon(programIcon(host_), this);
        connect(TrayIcon, &QSystemTrayIcon::activated, this, &TFLeci::TrayIconMessage, Qt::UniqueConnection);
        TrayIcon->setToolTip(kTrayTip);
        TrayIcon->show();
    });
}

void TFLeci::TrayIconMessage(QSystemTrayIcon::ActivationReason reason)
{
    zk::guarded("TFLeci::TrayIconMessage", [this, reason] {
        // Only a click or a context request acts, and only while SendingMode is set, which
        // freshStart and PolaczClick set and FormClose clears; double and middle clicks are
        // ignored.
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
    if (!TrayIcon)
        return;
    // TrayIcon is cleared before the icon is hidden, so any call made meanwhile finds no icon to
    // remove twice.
    QSystemTrayIcon* icon = TrayIcon;
    TrayIcon = nullptr;
    icon->hide();
    // The icon may be the sender of the click being handled.
    icon->deleteLater();
}

// --- the run's reports -----------------------------------------------------

void TFLeci::sendStatus(const QString& text)
{
    StatusLab->setText(text);
}

void TFLeci::sendBarMulti(int position, int maximum)
{
    // A negative maximum keeps the current range and only moves the position.
    if (maximum >= 0)
        BarMulti->setRange(0, maximum);
    BarMulti->setValue(position);
}

void TFLeci::sendBarMultiStep()
{
    BarMulti->setValue(std::min(BarMulti->value() + 1, BarMulti->maximum()));
}

void TFLeci::sendBarSmall(int position, qint64 maximum)
{
    if (maximum >= 0)
        BarSmall->setRange(0, clampToInt(maximum));
    BarSmall->setValue(position);
}

void TFLeci::sendCount(int total, int left)
{
    Wyslano->setText(TDM::SentText(total, left));
}

void TFLeci::sendPhotoMoved(int sourceIndex, int queueIndex, const QString& oldPath, const QString& newPath)
{
    // Only the items the run means: a list changed meanwhile is left alone.
    const QString newName = QFileInfo(newPath).fileName();
    // An item is renamed only when its index is in range and it still holds oldPath; its Bottom
    // caption takes the new file name.
    const auto point = [&](zk::ThumbList* list, int i) {
        if (!list || i < 0 || i >= list->count() || list->fileName(i) != oldPath)
            return;
        list->setFileName(i, newPath);
        list->setCaption(i, zk::Caption::Bottom, newName);
    };
    point(runSource_, sourceIndex);
    point(Multi, queueIndex);
}

void TFLeci::sendPhotoAccepted(const QString& path)
{
    // The photo's file name joins FStan's list, and the queue's head, expected to be this path,
    // moves to the top of the sent list, so the newest sent photo comes first.
    sendBarMultiStep();
    if (FStan)
        FStan->Lista->addItem(QFileInfo(path).fileName());
    // A head that does not match is logged and both lists stay unchanged, though the bar has
    // already stepped.
    if (Multi->count() == 0 || Multi->fileName(0) != path) {
        qWarning("FLeci: the queue no longer starts with %s", qPrintable(path));
        return;
    }
    const int i = Multi2->insertItem(0, Multi->picture(0), Multi->fileName(0));
    Multi2->setFullSize(i, Multi->fullWidth(0), Multi->fullHeight(0));
    Multi2->setSizeKnown(i, Multi->sizeKnown(0));
    for (const zk::Caption c : {zk::Caption::Bottom, zk::Caption::Top, zk::Caption::Info}) {
        zk::CaptionStyle style = Multi->captionStyle(0, c);
        style.background = Multi->thumbBackground();
        Multi2->setCaptionStyle(i, c, style);
        Multi2->setCaption(i, c, Multi->caption(0, c));
    }
    // The head is removed only after all of its data was copied into Multi2.
    Multi->removeItem(0);
}

void TFLeci::sendRunEnded(int total, bool closeAfterSend)
{
    StatusLab->setText(QStringLiteral("Zakończono wysyłanie zdjęć."));
    Label1->setText(QStringLiteral("zakończ"));
    Wyslano->setText(TDM::SentText(total, Multi->count()));
    Wielkosc->clear();
    // A finished send with no close-after-send request goes through the back button's handler at
    // once, as if it had been clicked.
    if (DM && DM->SendFinished && !closeAfterSend)
        WrocBtnClick();
}

void TFLeci::sendMessage(const QString& text)
{
    zk::ShowMessage(text);
}

TFLeci* FLeci = nullptr;
