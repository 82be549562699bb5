#pragma once
#include "disc/Arch.h"
#include "lab/LabWindowHost.h"
#include "order/Dodajthread.h"
#include "order/rules/Edition.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Form.h"

#include <QImage>
#include <QLockFile>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;
class TWCButton;
class TWysylanie;
class TThreadUpdate;
namespace zk {
class FolderTree;
class ThumbList;
} // namespace zk

// The main window: the application's main form; closing it ends the program.
// Its public members are the shared state of an order between windows.
class TA : public zk::Form, private ScanView, private ArchiveHost, private LabWindowHost {
    Q_OBJECT
public:
    explicit TA(QWidget* parent = nullptr);
    ~TA() override;

    // The one sending thread of the program's life, created at the first show.
    TWysylanie* SendThread = nullptr;
    QImage PlaceholderBitmap;
    QImage PdfBitmap;
    // The start-up work of the first show and first activation is still pending.
    bool FirstActivation = true;
    // Shared with the folder-scanning thread; the window thread owns it.
    std::atomic<bool> AddingPhotos{false};
    bool ArchiveScanPending = true;
    std::atomic<bool> StopAdding{false};
    std::unique_ptr<zk::IniFile> Settings;
    QString CurrentFolder;
    QString ScanFolder;
    // The folder scan started last, while it runs; freed when its thread ends.
    TDodaj* ScanThread = nullptr;
    bool RepeatFromArchive = false;
    // Order options the option dialogs change (the edition switches are in CurrentEdition()).
    bool ProfessionalMode = false;
    bool MoreSaturation = false;

    // Controls.
    QWidget* PanelLewo = nullptr; // holds the folder tree; disabled while a scan runs
    // Folders from the desktop down: the home folder, then the customer's drives.
    zk::FolderTree* Kata = nullptr;
    zk::ThumbList* Lista = nullptr;
    QCheckBox* Prev = nullptr;
    QLabel* SzerLab = nullptr;
    QLabel* WysLab = nullptr;
    QLabel* RozmLab = nullptr;
    zk::ThumbList* Multi = nullptr; // the order list
    QWidget* PanelPrawo = nullptr;
    QProgressBar* BarMulti = nullptr;
    QLabel* FileLab = nullptr;
    QLabel* IleLab = nullptr;
    TWCButton* DodajBtn = nullptr;
    TWCButton* DodajAllBtn = nullptr;
    TWCButton* UsunBtn = nullptr;
    TWCButton* UsunAllBtn = nullptr;
    TWCButton* SortBtn = nullptr;
    TWCButton* StopBtn = nullptr;
    TWCButton* DalejBtn = nullptr;
    TWCButton* Logo = nullptr;
    QWidget* Trwa = nullptr;
    QTimer* Timer1 = nullptr;

    // Handlers of the order list and the folder list.
    void DodajBtnClick();
    void DodajAllBtnClick();
    void ListaKeyUp(QKeyEvent* event);
    void ListaMouseDown();
    void ListaMouseMove();
    void ListaMouseUp();
    void ListaMouseLeave();
    void ListaEndDrag(zk::ThumbList* target);
    void MultiDragOver(zk::ThumbList* source, bool& accept);
    void UsunBtnClick();
    void MultiKeyUp(QKeyEvent* event);
    void UsunAllBtnClick();
    void SortBtnClick();
    void MultiImageSelect(int index);
    void MultiKeyDown(QKeyEvent* event);
    void ScrollViewsToTop();
    // The main window's handlers on the order list; taken off while another
    // window holds the list, and put back when it returns.
    void BindOrderList();
    void UnbindOrderList();
    bool DragArmed = false;

    // Folder browsing, previews and help.
    void KataChange();
    void KataClick();
    void PrevClick();
    void ListaImageSelect(int index);
    void ListaDblClick();
    void MultiDblClick();
    void StopBtnClick();
    void LogoClick();

    // Handlers.
    void FormCreate();
    void FormResize();
    void Timer1Timer();
    void FormDestroy();
    void DalejBtnClick();
    // The mail-only edition's Next: sends the order list at once.
    void StartSending();

    // What the archive window needs of the main window.
    ArchiveHost* archiveHost() { return this; }
    // What the login and the sending window need of the main window.
    LabWindowHost* labWindowHost() { return this; }

    // Whether another running client holds the program's folder.
    bool ownsProgramFolder() const { return folderLock_ && folderLock_->isLocked(); }

protected:
    void FormShow() override;
    void FormActivate() override;
    // Closing the main window ends the program at once.
    void FormClose(zk::CloseAction& action) override;
    bool FormKeyDown(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The folder scan's calls into the window (TDodaj).
    void scanBegin(quint64 scan) override;
    void scanListed(quint64 scan, int count) override;
    void scanItems(quint64 scan, const QList<ScanItem>& items) override;
    void scanEnd(quint64 scan, bool listed) override;
    // The archive window's calls (TFArchiwum).
    ArchiveOrderSettings archiveSettings() const override;
    void setArchiveSettings(const ArchiveOrderSettings& settings) override;
    void appendRestoredPhotos(const QList<RestoredPhoto>& photos) override;
    // The login's and the sending window's calls (TFLogin, TFLeci).
    QString programCaption() const override;
    void setProgramCaption(const QString& caption) override;
    QIcon programIcon() const override;
    bool professionalMode() const override;
    bool moreSaturation() const override;
    zk::ThumbList* mainOrderList() const override;
    zk::ThumbList* gadgetProducts() const override;
    void shutDownProgram() override;
    void startScan();
    void scanThreadFinished(TDodaj* thread);
    void stopScan();
    QString selectedFolder() const;
    // The scan's disabling of the tree's panel takes the keyboard focus away
    // from the tree; it comes back when the scan ends.
    bool treeHadFocus_ = false;
    // The number of the scan whose calls the window accepts; every start, restart
    // and close makes a new one, so a replaced scan never touches the list.
    quint64 scanNumber_ = 0;
    // A folder change came while a scan ran: scan again once that scan's thread ends.
    bool rescanPending_ = false;

    void addFolderPhotos(bool all);
    // The progress bar's number of steps for adding photos or a folder scan.
    void setProgressSteps(int steps);
    void nextForPrints(int serviceKind);
    void nextForGadgets();
    // Puts the order list back into the main window with the main window's bindings.
    void takeOrderListBack();
    void buildLayout();
    QList<QMetaObject::Connection> orderListBindings_;
    void startFirstShow();
    void cleanTemp();
    void listArchive();
    void showCustomerMessages();

    std::unique_ptr<QLockFile> folderLock_;
    TThreadUpdate* updateThread_ = nullptr;
    // Set before the first activation's work starts, so a modal window
    // closing during it never starts it again.
    bool firstActivationStarted_ = false;
    bool loginDone_ = false;
    bool messagesDone_ = false;
    bool destroyed_ = false;
};
