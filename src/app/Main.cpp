/*
 * Builds the main window: the folder tree and folder photos on the left, the order list in the
 * middle, the command buttons on the right. It also runs the program's start-up and shut-down. The
 * constructor lays out the controls, sets the edition and title, opens the settings file and tries
 * the program-folder lock, then binds the handlers and runs FormCreate. FormShow brands the logos
 * and tunes the thumbnail caches, and on the first show it starts the update and sending threads
 * and cleans Temp. FormActivate then runs the login, the customer messages and the archive listing
 * once each. FormDestroy stops the threads before any global is freed, and runs only once.
 */
#include "app/Main.h"
#include "order/rules/Edition.h"

#include "app/Globals.h"
#include "app/Warn.h"
#include "compose/Edycja.h"
#include "disc/Arch.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "lab/Threadupdate.h"
#include "lab/Wysylaniethread.h"
#include "lab/rules/LabHosts.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/CustomerMessages.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/FolderTree.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Pictures.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets an object name only when one is given; the detail and count labels are named, the captions
// are not.
QLabel* label(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

} // namespace

TA::TA(QWidget* parent) : zk::Form(parent)
{
    setObjectName("A");
    setWindowTitle("Zenkavo Client");
    setMinimumSize(800, 600);
    QFont arial("Arial");
    arial.setPointSize(8);
    setFont(arial);
    buildLayout();

    // Both start set so the first show and the first activation do their one-time work;
    // FormActivate clears them.
    FirstActivation = true;
    ArchiveScanPending = true;

    // Colours are BGR numbers converted by zk::fromBgr. startFirstShow replaces the thumb
    // backgrounds at the first show; the view backgrounds stay.
    Lista->setThumbBackground(zk::fromBgr(0xE4E3E1));
    Lista->setViewBackground(zk::fromBgr(0xC0C0C0));
    Multi->setThumbBackground(zk::fromBgr(0xE4E3E1));
    Multi->setViewBackground(zk::fromBgr(0xC0C0C0));

    // This edition: the first lab, price variant 0, every window of the print order.
    Edition edition;
    // An install counts as branded when logo.jpg lies in the program folder; FormShow then puts
    // that picture on the logo buttons.
    edition.BrandedInstall = QFileInfo::exists(zk::AppFile("logo.jpg"));
    SetEdition(edition);

    // Appends the version text and, for price variants 0 to 2, one letter from this table. With
    // the service chooser shown no letter is added, and a variant outside 0..2 leaves the title
    // unchanged. For example, variant 1 gives the title, then VersionText, then "f".
    static const char* const variantLetters[] = {"p", "f", "r"};
    if (edition.ShowServiceChooser)
        setWindowTitle(windowTitle() + edition.VersionText);
    else if (edition.PriceVariant >= 0 && edition.PriceVariant < 3)
        setWindowTitle(windowTitle() + edition.VersionText + variantLetters[edition.PriceVariant]);

    // Must exist before createGlobals hands *A->Settings to FOdbior.
    Settings = std::make_unique<zk::IniFile>(zk::AppFile("zenkavo.ini"));

    // A second client never cleans the files of one already running.
    QDir().mkpath(zk::AppDir());
    folderLock_ = std::make_unique<QLockFile>(zk::AppFile("zenkavo.lock"));
    // A stale lock time of 0 means the lock is never treated as stale, so a running client's lock
    // is never taken over because of its age.
    folderLock_->setStaleLockTime(0);
    // Does not wait; when another client holds the lock, ownsProgramFolder() stays false and
    // cleanTemp leaves Temp alone.
    folderLock_->tryLock(0);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // listArchive starts this timer; Timer1Timer stops it on the first tick, so it acts as a
    // single delay of 100 ms.
    Timer1->setInterval(100);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    connect(DodajBtn, &TWCButton::OnClick, this, &TA::DodajBtnClick);
    connect(DodajAllBtn, &TWCButton::OnClick, this, &TA::DodajAllBtnClick);
    connect(UsunBtn, &TWCButton::OnClick, this, &TA::UsunBtnClick);
    connect(UsunAllBtn, &TWCButton::OnClick, this, &TA::UsunAllBtnClick);
    connect(SortBtn, &TWCButton::OnClick, this, &TA::SortBtnClick);
    connect(DalejBtn, &TWCButton::OnClick, this, &TA::DalejBtnClick);
    connect(Lista, &zk::ThumbList::keyUp, this, &TA::ListaKeyUp);
    connect(Lista, &zk::ThumbList::mouseDown, this, [this] { ListaMouseDown(); });
    connect(Lista, &zk::ThumbList::mouseMove, this, [this] { ListaMouseMove(); });
    connect(Lista, &zk::ThumbList::mouseUp, this, [this] { ListaMouseUp(); });
    connect(Lista, &zk::ThumbList::mouseLeave, this, &TA::ListaMouseLeave);
    connect(Lista, &zk::ThumbList::endDrag, this, &TA::ListaEndDrag);
    connect(Kata->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { KataChange(); });
    connect(Prev, &QCheckBox::toggled, this, [this] { PrevClick(); });
    connect(Lista, &zk::ThumbList::imageSelect, this, &TA::ListaImageSelect);
    connect(Lista, &zk::ThumbList::imageDoubleClick, this, [this] { ListaDblClick(); });
    connect(StopBtn, &TWCButton::OnClick, this, &TA::StopBtnClick);
    connect(Logo, &TWCButton::OnClick, this, &TA::LogoClick);
    BindOrderList();
    setKeyPreview(true);

    // Runs last, so it finds the layout and the lists already built.
    FormCreate();
}

TA::~TA()
{
    // Does nothing when destroyGlobals has already run FormDestroy.
    FormDestroy();
}

void TA::buildLayout()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);

    // Left: folder tree, folder photos, details with the preview switch.
    auto* left = new QWidget(this);
    left->setObjectName("LeftColumn");
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    PanelLewo = new QWidget(left);
    PanelLewo->setObjectName("PanelLewo");
    auto* treeBox = new QVBoxLayout(PanelLewo);
    treeBox->setContentsMargins(0, 0, 0, 0);
    treeBox->addWidget(label("wybór katalogu", PanelLewo));
    Kata = new zk::FolderTree(PanelLewo);
    Kata->setObjectName("Kata");
    {
        // The desktop is the hidden root: the home folder first, then every
        // drive a customer reads photos from, as they come and go, then the
        // whole file system. Nothing is chosen at start.
        const QString home = QDir::homePath();
        Kata->setRoots({{home, QDir(home).dirName(), false}}, zk::FolderTree::mountedVolumes(home),
                       {{QStringLiteral("/"), QStringLiteral("/"), true}});
        if (QTreeWidgetItem* homeItem = Kata->topLevelItem(0))
            homeItem->setExpanded(true);
    }
    fillWith(Kata, 0xFFFFFF);
    treeBox->addWidget(Kata);
    leftBox->addWidget(PanelLewo, 3);

    leftBox->addWidget(label("zawartość katalogu ", left));
    Lista = new zk::ThumbList(left);
    Lista->setObjectName("Lista");
    Lista->setThumbSize(QSize(150, 140));
    // A single column: the folder photos form one vertical strip in the fixed 210-pixel left
    // column.
    Lista->setGridColumns(1);
    Lista->setMultiSelect(true);
    leftBox->addWidget(Lista, 4);

    auto* details = new QWidget(left);
    details->setObjectName("SzczegolyPanel");
    fillWith(details, 0x808080);
    auto* detailsGrid = new QGridLayout(details);
    Prev = new QCheckBox("podgląd", details);
    Prev->setObjectName("Prev");
    Prev->setChecked(true);
    detailsGrid->addWidget(Prev, 0, 0, 1, 2);
    detailsGrid->addWidget(label("Szczegóły:", details), 1, 0, 1, 2);
    detailsGrid->addWidget(label("Szerokość:", details), 2, 0);
    detailsGrid->addWidget(label("Wysokość:", details), 3, 0);
    detailsGrid->addWidget(label("Rozmiar:", details), 4, 0);
    SzerLab = label("", details, "SzerLab");
    WysLab = label("", details, "WysLab");
    RozmLab = label("", details, "RozmLab");
    detailsGrid->addWidget(SzerLab, 2, 1);
    detailsGrid->addWidget(WysLab, 3, 1);
    detailsGrid->addWidget(RozmLab, 4, 1);
    leftBox->addWidget(details);
    left->setFixedWidth(210);
    grid->addWidget(left, 0, 0, 2, 1);

    // Middle: the order list.
    PanelPrawo = new QWidget(this);
    PanelPrawo->setObjectName("PanelPrawo");
    auto* rightBox = new QVBoxLayout(PanelPrawo);
    rightBox->setContentsMargins(0, 0, 0, 0);
    Multi = new zk::ThumbList(PanelPrawo);
    Multi->setObjectName("Multi");
    // The order list keeps the main window's font in every window it visits,
    // so its caption strips keep their height there.
    Multi->setFont(font());
    Multi->setThumbSize(QSize(150, 140));
    // FormResize sets this column count again on every resize.
    Multi->setGridColumns(0);
    Multi->setMultiSelect(true);
    rightBox->addWidget(Multi);
    grid->addWidget(PanelPrawo, 0, 1);

    // Right: commands.
    auto* commands = new QWidget(this);
    commands->setObjectName("PanelKomendy");
    auto* cmd = new QVBoxLayout(commands);
    cmd->setContentsMargins(0, 0, 0, 0);
    Logo = pictureButton(commands, "Logo", "logo");
    Logo->setPicFrom(logoPicture());
    Logo->setPicTo(logoPicture());
    Logo->setPicDown(logoPicture());
    Logo->setFixedSize(100, 100);
    cmd->addWidget(Logo, 0, Qt::AlignHCenter);
    DodajBtn = pictureButton(commands, "DodajBtn", "dodaj zaznaczone");
    DodajAllBtn = pictureButton(commands, "DodajAllBtn", "dodaj wszystkie");
    UsunBtn = pictureButton(commands, "UsunBtn", "usuń zaznaczone");
    UsunAllBtn = pictureButton(commands, "UsunAllBtn", "usuń wszystkie");
    SortBtn = pictureButton(commands, "SortBtn", "sortuj");
    StopBtn = pictureButton(commands, "StopBtn", "stop");
    StopBtn->hide();
    for (auto* b : {DodajBtn, DodajAllBtn, UsunBtn, UsunAllBtn, SortBtn, StopBtn})
        cmd->addWidget(b, 0, Qt::AlignHCenter);
    cmd->addStretch(1);
    cmd->addWidget(label("Ilość zdjęć:", commands), 0, Qt::AlignHCenter);
    IleLab = label("0", commands, "IleLab");
    QFont big("Arial");
    big.setPointSize(20);
    big.setBold(true);
    IleLab->setFont(big);
    IleLab->setStyleSheet("color: navy");
    cmd->addWidget(IleLab, 0, Qt::AlignHCenter);
    DalejBtn = pictureButton(commands, "DalejBtn", "dalej");
    cmd->addWidget(DalejBtn, 0, Qt::AlignHCenter);
    commands->setFixedWidth(110);
    grid->addWidget(commands, 0, 2, 2, 1);

    // Bottom: progress and the selected photo's name.
    auto* bottom = new QWidget(this);
    auto* bottomBox = new QHBoxLayout(bottom);
    bottomBox->setContentsMargins(0, 0, 0, 0);
    BarMulti = new QProgressBar(bottom);
    BarMulti->setObjectName("BarMulti");
    BarMulti->setTextVisible(false);
    BarMulti->setMaximumHeight(14);
    BarMulti->setValue(0);
    FileLab = label("", bottom, "FileLab");
    QFont bold("Arial");
    bold.setPointSize(8);
    bold.setBold(true);
    FileLab->setFont(bold);
    FileLab->setStyleSheet("color: navy");
    bottomBox->addWidget(BarMulti, 1);
    bottomBox->addWidget(FileLab, 2);
    grid->addWidget(bottom, 1, 1);
    // Only the middle column and the top row stretch; the left and right columns have fixed
    // widths.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    // The busy panel, shown by no code.
    Trwa = new QWidget(this);
    Trwa->setObjectName("Trwa");
    Trwa->hide();
}

void TA::FormCreate()
{
    zk::guarded("TA::FormCreate", [this] {
        PlaceholderBitmap = placeholderPicture();
        PdfBitmap = pdfPicture();
        Kata->setVisible(true);
        // Fills the primary screen from its top-left corner. With no primary screen, the size from
        // the constructor stays, at least 800 by 600.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            move(0, 0);
            resize(screen->size());
        }
    });
}

void TA::FormShow()
{
    // Shown on every show, not only the first.
    if (CurrentEdition().MailOnlyNotice)
        zk::ShowMessage("Ta wersja wysyła tylko na " + LabHost(LabServer::MailOrder) + "/~proto/");

    // The update thread starts once: on the first show, and only if it does not exist yet.
    if (FirstActivation && !updateThread_) {
        updateThread_ = new TThreadUpdate(CurrentEdition().ProgramVersion, CurrentEdition().LabBrand, this);
        updateThread_->start();
    }
    zk::guarded("TA::FormShow", [this] {
        if (FirstActivation && CurrentEdition().BrandedInstall) {
            if (auto logo = zk::loadImage(zk::AppFile("logo.jpg"))) {
                const QImage picture = logo->image;
                QList<TWCButton*> logos{Logo};
                if (FWybrane)
                    logos << FWybrane->Logo;
                if (FEdit)
                    logos << FEdit->Logo;
                if (FOdbior)
                    logos << FOdbior->Logo;
                for (TWCButton* b : logos) {
                    b->PicFrom() = picture;
                    b->PicTo() = picture;
                    b->PicDown() = picture;
                    b->update();
                }
            }
        }
        // Both lists: an image cache of 100, loading 1000 pictures ahead from the
        // first show, and no off-screen picture kept beyond the look-ahead (only the
        // folder list's pictures can be released: the order keeps its own).
        for (zk::ThumbList* list : {Lista, Multi}) {
            list->setImageCacheSize(100);
            // The look-ahead of 1000 is set only on the first show. The release distance follows
            // whatever look-ahead the list holds at each show.
            if (FirstActivation)
                list->setLookAhead(1000);
            list->setReleaseDistance(list->lookAhead());
        }
        AddingPhotos = false;
        if (FirstActivation)
            startFirstShow();
    });
}

void TA::startFirstShow()
{
    // The one sending thread is made here and handed to the sending window, which may already
    // exist.
    if (!SendThread)
        SendThread = new TWysylanie(this);
    if (FLeci)
        FLeci->setSendThread(SendThread);
    fillWith(this, 0xD1D3D4);
    // Every child whose object name starts with "Panel" gets the same fill; PanelLewo, PanelPrawo
    // and PanelKomendy all match.
    for (auto* panel : findChildren<QWidget*>(QRegularExpression("^Panel")))
        fillWith(panel, 0xD1D3D4);
    Lista->setThumbBackground(zk::fromBgr(0xE1E3E4));
    Multi->setThumbBackground(zk::fromBgr(0xE1E3E4));
    cleanTemp();
}

void TA::cleanTemp()
{
    QDir home(zk::AppDir());
    // Temp is created even when another client owns the folder.
    home.mkpath("Temp");
    if (!ownsProgramFolder())
        return; // another client is running: its files stay
    // Only *.ftn and *.jpg files are removed from Temp; other files stay.
    for (const char* pattern : {"*.ftn", "*.jpg"})
        zk::removeMatching(zk::AppFile("Temp"), QString::fromLatin1(pattern));
}

void TA::FormActivate()
{
    // Every activation lays out the order list again; the one-time work below runs at most once.
    FormResize();
    if (!FirstActivation || firstActivationStarted_)
        return;
    firstActivationStarted_ = true;
    // Each step runs once, even when an earlier one fails.
    zk::guarded("TA::FormActivate maximise", [this] { setWindowState(windowState() | Qt::WindowMaximized); });
    // Each step's flag is set before the step runs, so a failing step, or an activation that comes
    // during its modal window, never repeats it.
    if (!loginDone_) {
        loginDone_ = true;
        zk::guarded("TA::FormActivate login", [] {
            if (FLogin)
                FLogin->ShowModal();
        });
    }
    if (!messagesDone_) {
        messagesDone_ = true;
        zk::guarded("TA::FormActivate messages", [this] { showCustomerMessages(); });
    }
    if (ArchiveScanPending) {
        ArchiveScanPending = false;
        zk::guarded("TA::FormActivate archive", [this] { listArchive(); });
    }
    FirstActivation = false;
}

void TA::listArchive()
{
    if (!FArchiwum)
        return;
    // The list is rebuilt from scratch on each call.
    FArchiwum->Zlecenia->clear();
    const QDir archive(zk::AppFile("Archiwum"));
    // Plain files and folders; hidden entries (dot names) and special files stay out.
    QStringList names = archive.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    zk::sortFileNames(names);
    for (const QString& name : names)
        FArchiwum->Zlecenia->addItem(name);
    // Only an archive with entries schedules the archive window, 100 ms later through Timer1.
    if (!names.isEmpty())
        Timer1->start();
}

void TA::showCustomerMessages()
{
    if (FWarn && Settings)
        ShowValidMessages(*FWarn, *Settings, zk::AppFile(kMessagesFile), QDateTime::currentDateTime());
}

void TA::FormResize()
{
    zk::guarded("TA::FormResize", [this] { Multi->setGridColumns(0); });
}

void TA::resizeEvent(QResizeEvent* event)
{
    zk::Form::resizeEvent(event);
    FormResize();
}

void TA::Timer1Timer()
{
    // Stopping first makes the timer fire only once, even while the modal archive window below
    // runs.
    Timer1->stop();
    zk::guarded("TA::Timer1Timer", [this] {
        if (FArchiwum && FArchiwum->ShowModal() == zk::mrOk) {
            // DalejBtnClick sees RepeatFromArchive set only during this call; the flag is cleared
            // right after the guarded block.
            RepeatFromArchive = true;
            DalejBtnClick();
        }
    });
    RepeatFromArchive = false;
}

void TA::FormClose(zk::CloseAction& action)
{
    // The window only hides itself; requestQuit then ends the program.
    action = zk::CloseAction::Hide;
    zk::Form::requestQuit();
}

void TA::FormDestroy()
{
    // Runs once: from destroyGlobals, and again from the destructor, the second call returns here.
    if (destroyed_)
        return;
    destroyed_ = true;
    zk::guarded("TA::FormDestroy", [this] {
        if (FLeci && FLeci->TrayIcon)
            FLeci->TrayIcon->hide();
        // Threads stop before anything they use is freed.
        stopScan();
        if (SendThread) {
            // A send in hand is cut first, so the thread ends at once.
            if (SendThread->running() && FLeci)
                FLeci->CancelSend();
            SendThread->TerminateAndWait();
        }
        if (updateThread_) {
            // It may be waiting for its question in this thread: let that run.
            updateThread_->requestInterruption();
            // Waits in 10 ms slices and processes events between them, so a question the update
            // thread waits for on this thread can still be answered.
            while (!updateThread_->wait(10))
                QCoreApplication::processEvents();
        }
        // Settings is freed last, after every thread that might read it has stopped.
        Settings.reset();
    });
}

// --- what the login and the sending window need ----------------------------

QString TA::programCaption() const
{
    // These host methods give the login and sending windows the main window's title, icon, option
    // flags and order list.
    return windowTitle();
}

void TA::setProgramCaption(const QString& caption)
{
    setWindowTitle(caption);
}

QIcon TA::programIcon() const
{
    return windowIcon();
}

bool TA::professionalMode() const
{
    return ProfessionalMode;
}

bool TA::moreSaturation() const
{
    return MoreSaturation;
}

zk::ThumbList* TA::mainOrderList() const
{
    return Multi;
}

zk::ThumbList* TA::gadgetProducts() const
{
    // Comes from the global gadget designer; nullptr before it exists.
    return GadgetProducts();
}

void TA::shutDownProgram()
{
    // Frees this window too: nothing of it is touched afterwards.
    destroyGlobals();
}
