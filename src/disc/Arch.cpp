/*
 * Shows the saved orders in a list and thumbnails of the chosen order's photos beside it, with
 * buttons to restore, delete one order, delete all of them or go back. Choosing an order starts a
 * TDodaj scan thread, which calls back scanBegin, scanListed, scanItems and scanEnd. Each scan
 * gets a new number, and callbacks that carry an old number are ignored, so a stopped scan cannot
 * fill the view. Busy is set while a scan runs; it disables the list and makes the button handlers
 * return early. stopShowing renumbers, cancels and destroys the thread, and it runs on every path
 * that closes or hides the window.
 */
#include "disc/Arch.h"

#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Wcbutton.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace {

// Colours are given as BGR integers, the form that fillWith and zk::fromBgr take.
constexpr unsigned kPanelColour = 0xD1D3D4;
constexpr unsigned kViewBackground = 0xC0C0C0;
constexpr unsigned kThumbBackground = 0xE4E3E1;
constexpr unsigned kNavy = 0x800000;

// The window's geometry in pixels.
struct Layout {
    QSize window{820, 600};
    int titleHeight = 34;
    QRect heading{10, 8, 210, 18};
    QRect zlecenia{10, 28, 210, 430};
    QRect multi{230, 8, 578, 450};
    int buttonsTop = 470;
    int labelsTop = 522;
} constexpr kLayout;

struct ButtonRow {
    const char* name;
    const char* face;
    const char* label;
    int x;
};
// Paired by index with the buttons array in the constructor, so the order must match; x is the
// button's left edge.
constexpr ButtonRow kButtons[] = {
    {"DodajBtn", "znak dalej", "przywróć", 60},
    {"UsunBtn", "znak usuń", "usuń zaznaczone zlecenie", 250},
    {"UsunAllBtn", "znak czyść", "usuń wszystkie zlecenia", 440},
    {"WrocBtn", "znak wróć", "wróć", 680},
};

void paint(QWidget* w, unsigned bgr)
{
    // Filled twice, the second time for the Base palette role, which item views use for their
    // background.
    fillWith(w, bgr);
    fillWith(w, bgr, QPalette::Base);
}

} // namespace

TFArchiwum::TFArchiwum(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FArchiwum");
    setWindowTitle(QStringLiteral("Archiwum zleceń"));
    setBorderless(true);
    setKeyPreview(true);
    setFixedSize(kLayout.window);
    paint(this, 0x808080); // clGray

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, width(), kLayout.titleHeight);
    paint(Panel1, 0x808080);
    Label9 = arialLabel(Panel1, "Label9", QStringLiteral("Archiwum zleceń"), 18, true, Qt::white);
    Label9->setGeometry(10, 0, width() - 20, kLayout.titleHeight);
    Label9->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both the title strip and its label take drags, because the label covers nearly all of the
    // strip and the window has no border.
    enableDrag(Panel1);
    enableDrag(Label9);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(0, kLayout.titleHeight, width(), height() - kLayout.titleHeight);

    QLabel* heading = arialLabel(Panel2, "Label1", QStringLiteral("data i godzina zapisania zlecenia"), 12, false,
                                 zk::fromBgr(kNavy));
    heading->setGeometry(kLayout.heading);
    Zlecenia = new QListWidget(Panel2);
    Zlecenia->setObjectName("Zlecenia");
    Zlecenia->setGeometry(kLayout.zlecenia);
    // A click loads the order's photos; key moves in the list reach the same handler through
    // FormKeyDown.
    connect(Zlecenia, &QListWidget::itemClicked, this, [this] { ZleceniaClick(); });

    Multi = new zk::ThumbList(Panel2);
    Multi->setObjectName("Multi");
    Multi->setGeometry(kLayout.multi);
    // Cells 130 pixels wide, with room for a whole thumbnail between the captions.
    Multi->setThumbSize({kThumbBox.width(), kThumbBox.height() + 3 * Multi->captionHeight()});
    // The thumbnails are for display only: no selection by mouse or keys, and none drawn.
    Multi->setMouseSelection(false);
    Multi->setKeyboardSelection(false);
    Multi->setSelectionStyle(zk::ThumbList::SelectionStyle::Hidden);
    Multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    TWCButton** buttons[] = {&DodajBtn, &UsunBtn, &UsunAllBtn, &WrocBtn};
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonRow& row = kButtons[i];
        TWCButton* b = pictureButton(Panel2, QString::fromLatin1(row.name), QString::fromUtf8(row.face),
                                     QPoint(row.x, kLayout.buttonsTop));
        QLabel* l = arialLabel(Panel2, QString::fromLatin1(row.name) + "Lab", QString::fromUtf8(row.label), 11, false,
                               zk::fromBgr(kNavy));
        // Each caption is 100 pixels wider than its button and centred under it, 50 pixels on
        // either side.
        l->setGeometry(b->x() - 50, kLayout.labelsTop, b->width() + 100, 18);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        *buttons[i] = b;
    }
    connect(DodajBtn, &TWCButton::OnClick, this, &TFArchiwum::DodajBtnClick);
    connect(UsunBtn, &TWCButton::OnClick, this, &TFArchiwum::UsunBtnClick);
    connect(UsunAllBtn, &TWCButton::OnClick, this, &TFArchiwum::UsunAllBtnClick);
    connect(WrocBtn, &TWCButton::OnClick, this, &TFArchiwum::WrocBtnClick);
}

TFArchiwum::~TFArchiwum()
{
    // Cancels and waits for any running scan so it cannot call back into a destroyed window.
    stopShowing();
}

QString TFArchiwum::archiveDir() const
{
    return zk::AppFile(QStringLiteral("Archiwum"));
}

void TFArchiwum::FormShow()
{
    zk::guarded("TFArchiwum::FormShow", [this] {
        centerOnScreen();
        paint(Panel2, kPanelColour);
        paint(Zlecenia, kPanelColour);
        Multi->setViewBackground(zk::fromBgr(kViewBackground));
        Multi->setThumbBackground(zk::fromBgr(kThumbBackground));
        // Opens on the last order in the list.
        if (Zlecenia->count() > 0)
            Zlecenia->setCurrentRow(Zlecenia->count() - 1);
        ZleceniaClick();
    });
}

void TFArchiwum::ZleceniaClick()
{
    if (Busy)
        return;
    // Falls back to the first row when nothing is current; an empty list closes the window, since
    // there is nothing to show.
    if (Zlecenia->currentRow() < 0 && Zlecenia->count() > 0)
        Zlecenia->setCurrentRow(0);
    if (Zlecenia->currentRow() < 0) {
        Multi->clear();
        closeWindow();
        return;
    }
    // Any earlier scan is stopped first, which also renumbers, so its late callbacks are dropped.
    stopShowing();
    Busy = true;
    Zlecenia->setEnabled(false);
    const bool started = zk::guarded("TFArchiwum::ZleceniaClick", [this] {
        Multi->clear();
        const QString name = Zlecenia->currentItem()->text();
        ScanRequest request;
        // Only names that pass IsArchiveEntryName get their photos listed; any other name scans an
        // empty file list.
        if (IsArchiveEntryName(name))
            request.files = ArchivedOrderPhotos(QDir(archiveDir()).filePath(name));
        request.box = kThumbBox;
        // A photo that cannot be read gets no picture and is dropped.
        request.placeholder = QImage();
        ScanView* view = this;
        // The thread carries the new number, and every callback is checked against it.
        scanThread_ = std::make_unique<TDodaj>(request, ++scanNumber_, this, view, nullptr);
        scanThread_->start();
    });
    // When guarded reports that starting failed, endShowing clears Busy and re-enables the list,
    // which would otherwise stay locked.
    if (!started)
        endShowing();
}

void TFArchiwum::scanBegin(quint64) {}

void TFArchiwum::scanListed(quint64, int) {}

void TFArchiwum::scanItems(quint64 scan, const QList<ScanItem>& items)
{
    // Batches from an old scan, or batches arriving after stopShowing cleared Busy, are ignored.
    if (scan != scanNumber_ || !Busy)
        return;
    // Unlocking comes after guarded, so the view is unlocked even when the batch handling fails
    // inside it.
    Multi->lockUpdate();
    zk::guarded("TFArchiwum::scanItems", [&] {
        // The settings are folded over each photo's reading and handed back once per batch;
        // without a host they start from defaults and are dropped.
        ArchiveOrderSettings settings = host_ ? host_->archiveSettings() : ArchiveOrderSettings{};
        const QColor background = Multi->thumbBackground();
        for (const ScanItem& item : items) {
            // A photo that could not be read arrives with a null picture, because the placeholder
            // is empty, and gets no cell.
            if (item.picture.isNull())
                continue;
            const ArchivedPhotoReading reading = ReadArchivedPhotoFile(item.path);
            settings = ApplyArchivedPhoto(settings, reading);
            const int j = Multi->appendItem(item.picture, item.path);
            Multi->setCaption(j, zk::Caption::Bottom, QFileInfo(item.path).fileName());
            Multi->setCaption(j, zk::Caption::Info, reading.FormatCaption);
            Multi->setCaption(j, zk::Caption::Top, reading.CopiesCaption);
            for (auto which : {zk::Caption::Top, zk::Caption::Info, zk::Caption::Bottom})
                Multi->setCaptionBackground(j, which, background);
        }
        if (host_)
            host_->setArchiveSettings(settings);
    });
    Multi->unlockUpdate();
}

void TFArchiwum::scanEnd(quint64 scan, bool)
{
    if (scan != scanNumber_)
        return;
    endShowing();
}

void TFArchiwum::endShowing()
{
    Busy = false;
    Zlecenia->setEnabled(true);
    // The thread has sent its last call; it ends without waiting on anything.
    scanThread_.reset();
}

void TFArchiwum::stopShowing()
{
    // Renumbering comes first, so any callback already queued by the cancelled thread no longer
    // matches.
    ++scanNumber_;
    if (scanThread_)
        scanThread_->cancel();
    scanThread_.reset(); // waits for the files in progress, a few milliseconds
    Busy = false;
    if (Zlecenia)
        Zlecenia->setEnabled(true);
}

void TFArchiwum::DodajBtnClick()
{
    if (Busy)
        return;
    zk::guarded("TFArchiwum::DodajBtnClick", [this] {
        QList<RestoredPhoto> photos;
        // Every shown thumbnail is restored with its captions; the full size is read from the file
        // and stays empty when the file cannot be read.
        for (int i = 0; i < Multi->count(); ++i) {
            RestoredPhoto p;
            p.path = Multi->fileName(i);
            p.picture = Multi->picture(i);
            p.FormatCaption = Multi->caption(i, zk::Caption::Info);
            p.CopiesCaption = Multi->caption(i, zk::Caption::Top);
            p.fullSize = zk::readImageSize(p.path).value_or(QSize());
            p.captionBackground = Multi->thumbBackground();
            photos << p;
        }
        if (host_)
            host_->appendRestoredPhotos(photos);
    });
    // The window closes with the OK result after the hand-over, whatever its outcome.
    setModalResult(zk::mrOk);
}

void TFArchiwum::reportFailures(const QStringList& failures)
{
    if (failures.isEmpty())
        return;
    QStringList shown;
    for (const QString& path : failures)
        shown << QDir::toNativeSeparators(path);
    // Paths are shown with native separators, one per line below the heading.
    zk::ShowMessage(QStringLiteral("Nie udało się usunąć:\r\n") + shown.join(QStringLiteral("\r\n")));
}

void TFArchiwum::UsunBtnClick()
{
    if (Busy || !Zlecenia->currentItem())
        return;
    zk::guarded("TFArchiwum::UsunBtnClick", [this] {
        const int row = Zlecenia->currentRow();
        const ArchiveDeletion deletion = DeleteArchiveEntry(archiveDir(), Zlecenia->item(row)->text());
        // The item is removed only when the entry is gone; a partly deleted entry stays listed and
        // its failures are reported.
        if (deletion.gone)
            delete Zlecenia->takeItem(row);
        reportFailures(deletion.failures);
        if (Zlecenia->count() == 0) {
            Multi->clear();
            closeWindow();
            return;
        }
        // After a deletion the first order is shown.
        Zlecenia->setCurrentRow(0);
        ZleceniaClick();
    });
}

void TFArchiwum::UsunAllBtnClick()
{
    if (Busy)
        return;
    zk::guarded("TFArchiwum::UsunAllBtnClick", [this] {
        QStringList failures;
        // Rows are removed from the end backwards, so takeItem does not shift the rows still to be
        // visited; prepending each entry's failures keeps the report in list order.
        for (int row = Zlecenia->count() - 1; row >= 0; --row) {
            const ArchiveDeletion deletion = DeleteArchiveEntry(archiveDir(), Zlecenia->item(row)->text());
            failures = deletion.failures + failures;
            if (deletion.gone)
                delete Zlecenia->takeItem(row);
        }
        reportFailures(failures);
        if (Zlecenia->count() == 0) {
            Multi->clear();
            closeWindow();
            return;
        }
        Zlecenia->setCurrentRow(0);
        ZleceniaClick();
    });
}

void TFArchiwum::WrocBtnClick()
{
    // The button does nothing while a scan runs, whereas Escape stops the scan and closes.
    if (!Busy)
        setModalResult(zk::mrCancel);
}

bool TFArchiwum::FormKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        // The list's keys choose an order as a click does.
        if (Zlecenia->hasFocus() && Zlecenia->isEnabled()) {
            const int before = Zlecenia->currentRow();
            // The list handles the key after false is returned, so the row is compared on the next
            // event-loop turn, and a changed row starts showing the new order.
            QTimer::singleShot(0, this, [this, before] {
                if (isVisible() && Zlecenia->currentRow() != before)
                    ZleceniaClick();
            });
        }
        return false;
    }
    stopShowing();
    setModalResult(zk::mrCancel);
    // True marks Escape as handled.
    return true;
}

void TFArchiwum::closeWindow()
{
    stopShowing();
    setModalResult(zk::mrCancel);
}

void TFArchiwum::FormClose(zk::CloseAction& action)
{
    Q_UNUSED(action);
    stopShowing();
    Multi->clear();
}

void TFArchiwum::hideEvent(QHideEvent* event)
{
    // Every way the window closes ends the showing and empties the view.
    stopShowing();
    // Emptying the view here lets the next showing start from an empty view.
    Multi->clear();
    zk::Form::hideEvent(event);
}

TFArchiwum* FArchiwum = nullptr;
