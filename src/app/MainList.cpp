// The main window's operations on the order list: adding folder photos,
// removing, sorting, the selection labels and dragging from the folder list.
#include "app/Main.h"

#include "order/rules/Captions.h"
#include "order/rules/Opis.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

// While photos are being added the window keeps painting and its progress bar
// moving, but the customer's clicks and keys on it are dropped: pumping events
// without user input would only defer them, and a click made meanwhile would
// run once the adding has ended. F1 (help) still reaches the window.
class DropInputWhileAdding : public QObject {
public:
    // Installed on the application, the filter sees events for every object before delivery; the
    // destructor removes it when the object leaves scope at the end of addFolderPhotos.
    explicit DropInputWhileAdding(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~DropInputWhileAdding() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Key presses and releases other than F1, mouse presses, releases and double clicks,
        // shortcut overrides, context menus and drag and drop go on to the window check; every
        // other event type returns false and is delivered normally.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
                return false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        // Returning true swallows the event, but only for widgets whose top-level window is the
        // one given at construction; input to other top-level windows still gets through.
        return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_;
    }

private:
    QWidget* window_;
};

} // namespace

void TA::DodajBtnClick()
{
    addFolderPhotos(false);
}

void TA::DodajAllBtnClick()
{
    addFolderPhotos(true);
}

void TA::addFolderPhotos(bool all)
{
    // AddingPhotos is the flag the scan, the remove, sort and Next handlers also check: a second
    // call while one batch runs returns at once.
    if (AddingPhotos)
        return;
    AddingPhotos = true;

    // Folder-list indexes taken once up front: every item for Add all, otherwise the selection.
    // With nothing selected the loop does nothing and the bar maximum becomes 1 through
    // setProgressSteps.
    std::vector<int> sources;
    if (all) {
        for (int i = 0; i < Lista->count(); ++i)
            sources.push_back(i);
    } else {
        sources = Lista->selectedIndexes();
    }
    BarMulti->setValue(0);
    setProgressSteps(int(sources.size()));
    // Lives to the end of this method, so the window's input is dropped while processEvents runs
    // in the loop and while the list is unlocked and reset afterwards.
    DropInputWhileAdding dropInput(this);
    Multi->lockUpdate();
    // Read once, so every photo in the batch is built the same way.
    const bool previews = Prev->isChecked();
    // The box that thumbnails decoded from disk are scaled to fit when the folder list holds no
    // previews.
    const QSize box(150, 140);

    zk::guarded("TA::addFolderPhotos", [&] {
        for (int src : sources) {
            // processEvents can let the folder list change during the loop; once an index passes
            // its end the remaining ones are skipped rather than read out of range.
            if (src >= Lista->count())
                break; // the folder list changed under us
            const QString file = Lista->fileName(src);
            const int j = Multi->appendItem();
            // With previews on, the folder list's picture and known size are reused; otherwise the
            // file is decoded again at thumbnail size, and the decoded file gives the full size.
            if (previews) {
                // The order keeps its own copy, made again when the folder list released it.
                Multi->setPicture(j, Lista->loadPicture(src));
                Multi->setFullSize(j, Lista->fullWidth(src), Lista->fullHeight(src));
                Multi->setSizeKnown(j, Lista->sizeKnown(src));
            } else if (auto loaded = zk::loadImage(file, box)) {
                Multi->setPicture(j, zk::scaledToFit(loaded->image, box));
                Multi->setFullSize(j, loaded->fullSize.width(), loaded->fullSize.height());
                Multi->setSizeKnown(j, true);
            } else {
                // A photo the loader cannot read is added all the same.
                Multi->setPicture(j, PlaceholderBitmap);
            }
            Multi->setFileName(j, file);
            Multi->setCaption(j, zk::Caption::Bottom, QFileInfo(file).fileName());
            Multi->setCaption(j, zk::Caption::Info, QString());
            Multi->setCaption(j, zk::Caption::Top, QString());
            // Every caption gets the order list's thumb background; only Add all also colours the
            // captions, a selected add leaves their colour untouched.
            for (auto which : {zk::Caption::Top, zk::Caption::Info, zk::Caption::Bottom}) {
                Multi->setCaptionBackground(j, which, Multi->thumbBackground());
                if (all)
                    Multi->setCaptionColor(j, which, zk::fromBgr(0x800000));
            }
            Multi->setPayload(j, std::make_unique<TOpis>());
            BarMulti->setValue(BarMulti->value() + 1);
            // Lets the progress bar repaint and queued work run after each photo, while dropInput
            // keeps the customer's input away from the window.
            QCoreApplication::processEvents();
        }
    });

    Multi->unlockUpdate();
    BarMulti->setValue(0);
    // Both branches clear AddingPhotos; only Add all selects the first photo, updates the file
    // label through MultiImageSelect and scrolls both lists to the top before clearing the
    // selection.
    if (!all) {
        AddingPhotos = false;
        Lista->deselectAll();
        Multi->deselectAll();
    } else {
        if (Multi->count() > 0)
            Multi->select(0);
        MultiImageSelect(Multi->selectedIndex());
        AddingPhotos = false;
        ScrollViewsToTop();
        Multi->deselectAll();
    }
    IleLab->setText(QString::number(Multi->count()));
}

void TA::ListaKeyUp(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        DodajBtnClick();
}

void TA::ListaMouseDown()
{
    DragArmed = true;
}

void TA::ListaMouseMove()
{
    // A press arms the drag and the first move starts it once; a release, leaving the list or the
    // drag's end disarms it.
    if (DragArmed && !Lista->isDragging())
        Lista->beginDrag(5);
}

void TA::ListaMouseUp()
{
    DragArmed = false;
}

void TA::ListaMouseLeave()
{
    DragArmed = false;
}

void TA::ListaEndDrag(zk::ThumbList* target)
{
    // A drop on the order list, recognised by its object name, adds the folder selection just as
    // the Add button does.
    if (target && target->objectName() == "Multi")
        DodajBtnClick();
    DragArmed = false;
}

void TA::MultiDragOver(zk::ThumbList* source, bool& accept)
{
    // Any drag from a thumb list is accepted; one with no source list is refused.
    accept = source != nullptr;
}

void TA::UsunBtnClick()
{
    if (AddingPhotos)
        return;
    zk::guarded("TA::UsunBtnClick", [this] {
        // Removing an item frees its record.
        Multi->removeItems(Multi->selectedIndexes());
        Multi->deselectAll();
        ScrollViewsToTop();
        IleLab->setText(QString::number(Multi->count()));
    });
}

void TA::MultiKeyUp(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        UsunBtnClick();
}

void TA::UsunAllBtnClick()
{
    if (AddingPhotos)
        return;
    zk::guarded("TA::UsunAllBtnClick", [this] {
        Multi->clear();
        ScrollViewsToTop();
        IleLab->setText(QString::number(Multi->count()));
        Multi->deselectAll();
    });
}

void TA::SortBtnClick()
{
    if (AddingPhotos)
        return;
    zk::guarded("TA::SortBtnClick", [this] {
        QStringList names;
        for (int i = 0; i < Multi->count(); ++i)
            names << Multi->caption(i, zk::Caption::Bottom);
        // Whole items move: picture, size, captions with their colours and the record.
        Multi->lockUpdate();
        // SortOrder gives the new order from the bottom captions collected above; afterwards each
        // bottom caption is rewritten from its own file name.
        Multi->reorder(SortOrder(names));
        for (int j = 0; j < Multi->count(); ++j)
            Multi->setCaption(j, zk::Caption::Bottom, QFileInfo(Multi->fileName(j)).fileName());
        Multi->unlockUpdate();
        MultiImageSelect(Multi->selectedIndex());
    });
}

void TA::MultiImageSelect(int index)
{
    zk::guarded("TA::MultiImageSelect", [&] {
        FileLab->setText(index < 0 || index >= Multi->count() ? QString() : Multi->fileName(index));
        IleLab->setText(QString::number(Multi->count()));
    });
}

void TA::MultiKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        Multi->selectAll();
}

void TA::ScrollViewsToTop()
{
    Lista->scrollToTop();
    Multi->scrollToTop();
}

void TA::BindOrderList()
{
    // Unbinding first keeps connections from doubling when this is called again, as the Next paths
    // do on each handover.
    UnbindOrderList();
    // The drag-over handler answers through a bool reference, so it is connected directly and runs
    // inside the emit; the handles are kept so UnbindOrderList removes exactly these connections.
    orderListBindings_ = {
        connect(Multi, &zk::ThumbList::imageSelect, this, &TA::MultiImageSelect),
        connect(Multi, &zk::ThumbList::keyDown, this, &TA::MultiKeyDown),
        connect(Multi, &zk::ThumbList::keyUp, this, &TA::MultiKeyUp),
        connect(Multi, &zk::ThumbList::imageDoubleClick, this, [this] { MultiDblClick(); }),
        connect(
            Multi, &zk::ThumbList::dragOver, this,
            [this](zk::ThumbList* source, const QPoint&, bool& accept) { MultiDragOver(source, accept); },
            Qt::DirectConnection),
    };
}

void TA::UnbindOrderList()
{
    for (const auto& c : orderListBindings_)
        disconnect(c);
    orderListBindings_.clear();
}
