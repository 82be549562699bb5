// The main window's folder browsing: the folder tree starts the folder scan
// (TDodaj) and takes its results; the photo details, the previews and the
// help pages.
#include "app/Main.h"
#include "order/rules/Edition.h"

#include "app/Globals.h"
#include "lab/rules/LabHosts.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Prev.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <algorithm>

namespace {

constexpr int kThumbHeightPreviews = 140;
constexpr int kThumbHeightList = 10;
constexpr unsigned kNameCaptionColour = 0x800000;
constexpr unsigned kNameCaptionBackground = 0xE1E3E4;

// The preview window in its single-photo layout, shown modally; afterwards its
// side panel is back and its second button group hidden, for the format window.
void showSinglePreview()
{
    FPrev->showOneView();
    FPrev->Image2->hide();
    FPrev->ShowModal();
    FPrev->Panel1->show();
    FPrev->Panel2->hide();
}

void showSelectNotice()
{
    if (FZaznacz)
        FZaznacz->ShowModal();
}

} // namespace

// --- the folder tree and the scan -------------------------------------------------

QString TA::selectedFolder() const
{
    return Kata->currentPath();
}

void TA::KataChange()
{
    zk::guarded("TA::KataChange", [this] {
        if (selectedFolder().isEmpty()) {
            // A running scan or addition owns the folder list.
            if (!AddingPhotos)
                Lista->clear();
            return;
        }
        KataClick();
    });
}

void TA::KataClick()
{
    zk::guarded("TA::KataClick", [this] {
        const bool scanning = ScanThread != nullptr;
        if (AddingPhotos && !scanning)
            return; // photos are being added to the order
        CurrentFolder = selectedFolder();
        ScanFolder = CurrentFolder;
        if (FirstActivation)
            return;
        if (scanning) {
            // One scan at a time: the running one stops, and the folder is
            // scanned once its thread has ended (scanThreadFinished). The window
            // never waits for it here.
            ScanThread->cancel();
            ++scanNumber_;
            rescanPending_ = true;
            AddingPhotos = true;
            return;
        }
        startScan();
    });
}

void TA::startScan()
{
    // Set here, in the window thread, before the thread exists: no second scan
    // can start in between, and a stop pressed from now on is not lost.
    AddingPhotos = true;
    StopAdding = false;
    ScanRequest request;
    request.folder = ScanFolder;
    request.previews = Prev->isChecked(); // read once: the list never mixes kinds
    request.placeholder = PlaceholderBitmap;
    request.pdf = PdfBitmap;
    request.wanted = Lista->nearView(); // pictures far from view are made when they come near
    auto* thread = new TDodaj(std::move(request), ++scanNumber_, this, this, &StopAdding);
    ScanThread = thread;
    connect(thread, &QThread::finished, this, [this, thread] { scanThreadFinished(thread); });
    thread->start(QThread::HighPriority);
}

void TA::scanThreadFinished(TDodaj* thread)
{
    if (thread != ScanThread)
        return;     // already freed by stopScan
    thread->wait(); // its body has returned; this only joins it
    delete thread;
    ScanThread = nullptr;
    if (rescanPending_) {
        rescanPending_ = false;
        zk::guarded("TA::scanThreadFinished", [this] { startScan(); });
    }
}

void TA::stopScan()
{
    ++scanNumber_;
    rescanPending_ = false;
    if (!ScanThread)
        return;
    // The scan never waits for the window thread, so waiting for it here cannot
    // deadlock; it ends after the files in progress.
    ScanThread->cancel();
    ScanThread->wait();
    delete ScanThread;
    ScanThread = nullptr;
}

void TA::scanBegin(quint64 scan)
{
    if (scan != scanNumber_)
        return;
    zk::guarded("TA::scanBegin", [this] {
        Lista->clear();
        // Pictures released far from view are made again as this scan makes them.
        Lista->setPictureLoader(ScanThread ? ScanThread->pictureMaker() : zk::ThumbList::PictureLoader());
        Lista->viewport()->update();
        BarMulti->setValue(0);
        // A scan that replaced another finds the panel disabled already: the
        // focus the first one found stays the one to give back.
        if (PanelLewo->isEnabled())
            treeHadFocus_ = focusWidget() == Kata;
        PanelLewo->setEnabled(false);
    });
}

void TA::scanListed(quint64 scan, int count)
{
    if (scan != scanNumber_)
        return;
    zk::guarded("TA::scanListed", [&] {
        setProgressSteps(count);
        if (count > 0)
            StopBtn->show();
    });
}

void TA::setProgressSteps(int steps)
{
    // A maximum of 0 would turn the bar into a busy indicator: nothing to do
    // leaves it empty instead.
    BarMulti->setMaximum(std::max(steps, 1));
}

void TA::scanItems(quint64 scan, const QList<ScanItem>& items)
{
    if (scan != scanNumber_)
        return;
    zk::guarded("TA::scanItems", [&] {
        const QColor background = zk::fromBgr(kNameCaptionBackground);
        const QColor colour = zk::fromBgr(kNameCaptionColour);
        Lista->lockUpdate();
        for (const ScanItem& item : items) {
            const int j = Lista->appendItem(item.picture, item.path);
            Lista->setCaptionBackground(j, zk::Caption::Bottom, background);
            Lista->setCaption(j, zk::Caption::Bottom, QFileInfo(item.path).fileName());
            Lista->setCaptionColor(j, zk::Caption::Bottom, colour);
            Lista->setFullSize(j, 0, 0);
            Lista->setSizeKnown(j, false);
            Lista->setReloadable(j, true);
        }
        Lista->unlockUpdate();
        BarMulti->setValue(BarMulti->value() + int(items.size()));
    });
}

void TA::scanEnd(quint64 scan, bool listed)
{
    if (scan != scanNumber_)
        return; // replaced: the scan that replaced it ends the work
    if (listed) {
        zk::guarded("TA::scanEnd", [this] {
            BarMulti->setValue(0);
            StopBtn->hide();
            PanelLewo->setEnabled(true);
            if (treeHadFocus_)
                Kata->setFocus(Qt::OtherFocusReason);
            treeHadFocus_ = false;
            if (Lista->count() > 0)
                Lista->select(0);
        });
        zk::guarded("TA::scanEnd", [this] {
            Trwa->hide();
            Lista->deselectAll();
        });
    }
    // Last, so that no folder change or addition starts before the scan's changes.
    AddingPhotos = false;
}

void TA::PrevClick()
{
    zk::guarded("TA::PrevClick", [this] {
        Lista->setThumbSize(
            QSize(Lista->thumbSize().width(), Prev->isChecked() ? kThumbHeightPreviews : kThumbHeightList));
        KataClick();
    });
}

void TA::StopBtnClick()
{
    StopAdding = true;
}

// --- photo details and previews ------------------------------------------------------

void TA::ListaImageSelect(int index)
{
    zk::guarded("TA::ListaImageSelect", [&] {
        if (index < 0 || index >= Lista->count() || Lista->fileName(index).isEmpty()) {
            SzerLab->clear();
            WysLab->clear();
            RozmLab->clear();
            return;
        }
        const QString path = Lista->fileName(index);
        const auto size = zk::readImageSize(path); // the header only
        if (!size)
            return;
        Lista->setFullSize(index, size->width(), size->height());
        Lista->setSizeKnown(index, true);
        WysLab->setText(QString::number(size->height()) + " pix");
        SzerLab->setText(QString::number(size->width()) + " pix");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        RozmLab->setText(locale.toString(double(file.size()) / 1048576.0, 'f', 2) + " Mb");
    });
}

void TA::ListaDblClick()
{
    zk::guarded("TA::ListaDblClick", [this] {
        const int index = Lista->selectedIndex();
        if (index < 0) {
            showSelectNotice();
            return;
        }
        if (!FPrev)
            return;
        if (!FPrev->LoadPhoto(Lista->fileName(index))) {
            zk::ShowMessage(QStringLiteral("Błędny format pliku !!!"));
            return;
        }
        showSinglePreview();
        DragArmed = false;
    });
}

void TA::MultiDblClick()
{
    zk::guarded("TA::MultiDblClick", [this] {
        const int index = Multi->selectedIndex();
        if (index < 0) {
            showSelectNotice();
            return;
        }
        if (!FPrev)
            return;
        // An unreadable photo opens the preview empty, without a message.
        FPrev->LoadPhoto(Multi->fileName(index));
        showSinglePreview();
    });
}

// --- help ------------------------------------------------------------------------------

void TA::LogoClick()
{
    if (AddingPhotos)
        return;
    zk::OpenUrl(LabPageUrl(LabPage::Help, CurrentEdition().LabBrand));
}

bool TA::FormKeyDown(QKeyEvent* event)
{
    // F1 also while photos are being added.
    if (event->key() != Qt::Key_F1)
        return false;
    zk::OpenUrl(LabPageUrl(LabPage::KeyHelp, CurrentEdition().LabBrand));
    return true;
}
