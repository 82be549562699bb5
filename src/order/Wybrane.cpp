// The format window's handlers: surfaces and formats, copies, selection and
// removal, the overlay over the order list, the editor and the preview, the
// summary, and the ways back and on (the road on is the program's).
#include "order/Wybrane.h"
#include "order/WybraneLook.h"

#include "compose/Edycja.h"
#include "order/rules/AutoLevels.h"
#include "order/rules/Captions.h"
#include "order/rules/Copies.h"
#include "order/rules/Edition.h"
#include "order/rules/Opis.h"
#include "order/rules/PhotoCountLimits.h"
#include "order/rules/ShapeCheck.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/FormatPainters.h"
#include "widgets/Prev.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <iterator>
#include <numeric>
#include <optional>

using namespace wybrane;

namespace {

// Name of the format catalogue, looked up in the program's folder. FormActivate reads it, and
// buildFormatList and photoCountRefused check that it exists; without the file the catalogue is
// empty and no formats are offered.
const char* const kCatalogue = "formaty.xml";

// Painting of a thumbnail list is held while it changes, and released on every way out.
class PaintLock {
public:
    // A null list is allowed and locks nothing. Each lock is paired with one unlock in the
    // destructor, which runs on every way out of the scope, an early return included.
    explicit PaintLock(zk::ThumbList* list) : list_(list)
    {
        if (list_)
            list_->lockUpdate();
    }
    ~PaintLock()
    {
        if (list_)
            list_->unlockUpdate();
    }
    // Copying is refused so that one lock can never be released twice.
    PaintLock(const PaintLock&) = delete;
    PaintLock& operator=(const PaintLock&) = delete;

private:
    zk::ThumbList* list_;
};

// Lets pending window messages run inside a long loop; customer input waits.
void letMessagesRun()
{
    // Paint and timer messages keep flowing. Clicks and keys stay queued until the loop ends, so a
    // handler running a loop over many photos is not started again by the customer.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// How each of the order's surfaces is pictured.
SurfaceLook surfaceLook(int surface)
{
    // Any surface code not listed here is pictured as Plain, so an unknown code still gets a
    // picture.
    switch (surface) {
    case SurfaceGloss:
        return SurfaceLook::Gloss;
    case SurfaceMatt:
        return SurfaceLook::Matt;
    case SurfaceMetallic:
        return SurfaceLook::Metallic;
    case SurfaceSilk:
        return SurfaceLook::Silk;
    default:
        return SurfaceLook::Plain;
    }
}

} // namespace

// buildLayout must run before FormCreate, because FormCreate clears and fills Papier, which
// buildLayout makes.
TFWybrane::TFWybrane(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FWybrane");
    setWindowTitle(QString::fromUtf8("Wybór formatu i papieru"));
    buildLayout();
    FormCreate();
}

TFWybrane::~TFWybrane() = default;

QString TFWybrane::surfaceCaption(int surfaceIndex)
{
    // The index points into this fixed table of four. Anything outside it, for example -1 or 4,
    // gives an empty caption.
    static const char* const captions[] = {"błysk", "matowy", "metalik", "jedwab"};
    if (surfaceIndex < 0 || surfaceIndex >= int(std::size(captions)))
        return {};
    return QString::fromUtf8(captions[surfaceIndex]);
}

void TFWybrane::FormCreate()
{
    // Sets the defaults for a fresh window: every-photo mode off, the starting paper, and paper
    // 0's surfaces in Papier. The window then covers the primary screen's available area; if there
    // is no screen, the geometry is left alone.
    ApplyToAll = false;
    DefaultProfile = false;
    ProfileIcon = profilePicture();
    AutoLevelsIcon = autoLevelsPicture();
    PaperCode = PaperAgfa;
    Papier->clear();
    appendSurfaces(SurfacesForPaper(0).surfaces);
    if (QScreen* s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
}

int TFWybrane::photoCount() const
{
    return Multi ? Multi->count() : 0;
}

// With ApplyToAll set, every index from 0 to count-1 is returned whatever is selected; for
// example, 3 photos give {0, 1, 2}. Without a list the result is empty.
std::vector<int> TFWybrane::labelledPhotos() const
{
    if (!Multi)
        return {};
    if (!ApplyToAll)
        return Multi->selectedIndexes();
    std::vector<int> all(Multi->count());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

int TFWybrane::selectedPhotoCount() const
{
    return Multi ? Multi->selectedCount() : 0;
}

void TFWybrane::deselectAllPhotos()
{
    if (Multi)
        Multi->deselectAll();
}

void TFWybrane::StartPrintOrder()
{
    // Only clears ApplyToAll, which FormatyImageSelect sets for album orders.
    ApplyToAll = false;
}

// --- showing ------------------------------------------------------------------

void TFWybrane::FormShow()
{
    // Album mode changes the title and the note and shows the photo count. It hides the copies
    // controls, because an album order has no per-photo copies.
    const bool album = albumMode();
    if (album) {
        setWindowTitle(QString::fromUtf8("Wybór wzoru fotoalbumu"));
        Ostrz->setText(QString::fromUtf8(kAlbumNote));
    } else {
        setWindowTitle(QString::fromUtf8("Wybór formatu i papieru"));
        Ostrz->setText(QString::fromUtf8(kPrintNote));
        // Whatever started this order, an album order's "every photo" ends here.
        StartPrintOrder();
    }
    Label12->setVisible(album);
    IleLab->setVisible(album);
    for (QWidget* w : {static_cast<QWidget*>(Minus), static_cast<QWidget*>(Plus), static_cast<QWidget*>(Kopie),
                       static_cast<QWidget*>(Label6), static_cast<QWidget*>(ClearBtn), static_cast<QWidget*>(Label5)})
        w->setVisible(!album);

    // Clears the flags FormClose reads, so that an earlier sending or way back does not skip the
    // quit question during this showing.
    OrderSent = false;
    GoingBack = false;
    Kopie->setText(QStringLiteral("1"));
    IleLab->setText(QString::number(photoCount()));
    // Emptied so that format pictures, including ones that failed to load before, are read again
    // from disk during this showing.
    miniCache_.clear();

    // Maximising waits until showing has finished. The isVisible check covers a window already
    // closed by then, as when FormActivate finds no photos and the customer goes back.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            setWindowState(windowState() | Qt::WindowMaximized);
    });
}

void TFWybrane::FormActivate()
{
    FormResize();
    const QString catalogue = zk::AppFile(kCatalogue);
    // The catalogue is read again at every activation; a missing file gives an empty catalogue.
    XML = QFileInfo(catalogue).isFile() ? ReadFormatCatalogueFile(catalogue) : FormatCatalogue{};
    // With no photos the way back is offered at once. If the customer declines, the steps below
    // still run on the empty list.
    if (photoCount() == 0)
        WrocBtnClick();

    // Photos are deselected before each step that writes captions to the selection. Rebuilding the
    // surfaces and formats therefore relabels no photo; only the lists and the summary are
    // refreshed.
    zk::guarded("FWybrane.FormActivate", [this] {
        letMessagesRun();
        deselectAllPhotos();
        PapierZmianaClick();
        deselectAllPhotos();
        PapierImageSelect(Papier->selectedIndex());
        ZrobNalepkeClick();
        deselectAllPhotos();
    });
}

// --- surfaces and formats ---------------------------------------------------------

void TFWybrane::PapierZmianaClick()
{
    zk::guarded("FWybrane.PapierZmianaClick", [this] {
        // Formaty is emptied here and refilled by buildFormatList once a surface is chosen.
        Papier->clear();
        Formaty->clear();
        const PaperSurfaces offered = SurfacesForPaper(PaperCode);
        appendSurfaces(offered.surfaces);
        // The Border4 panel is shown or hidden as SurfacesForPaper decides for this paper.
        Border4->setVisible(offered.panelShown);
        ZrobNalepkeClick();
        if (Papier->count() > 0)
            Papier->select(0);
    });
}

void TFWybrane::appendSurfaces(const std::vector<int>& surfaces)
{
    // appendItem returns the index of the new item, which is then used to set its caption and
    // caption colour.
    for (int s : surfaces) {
        const int i = Papier->appendItem(surfacePicture(surfaceLook(s)));
        Papier->setCaption(i, zk::Caption::Bottom, surfaceCaption(s));
        Papier->setCaptionColor(i, zk::Caption::Bottom, zk::fromBgr(kNavy));
    }
}

QImage TFWybrane::miniPicture(const QString& mini)
{
    // Static, so the built-in picture is made once and is also used for any name with no file
    // behind it.
    static const QImage builtIn = formatPicture();
    const QString name = PlainMiniName(mini);
    // An empty plain name means no picture of its own, so the built-in one is used.
    if (name.isEmpty())
        return builtIn;
    if (const auto it = miniCache_.constFind(name); it != miniCache_.constEnd())
        return it->isNull() ? builtIn : *it;

    const QDir folder(zk::AppFile("Mini"));
    QString path = folder.filePath(name);
    // When the exact name is not found, the folder is scanned for an entry that differs only in
    // letter case. The first match is used.
    if (!QFileInfo(path).isFile()) {
        // The lab names its files as a case-blind system sees them.
        path.clear();
        for (const QString& entry : folder.entryList(QDir::Files))
            if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                path = folder.filePath(entry);
                break;
            }
    }
    QImage picture;
    if (!path.isEmpty())
        if (const auto decoded = zk::loadImage(path, kFormatPictureSize))
            picture = zk::scaledToFit(decoded->image, kFormatPictureSize);
    // A failed load is cached as a null image, so a missing or unreadable file is looked for only
    // once until FormShow empties the cache.
    miniCache_.insert(name, picture);
    return picture.isNull() ? builtIn : picture;
}

void TFWybrane::buildFormatList()
{
    Formaty->clear();
    // CataloguePaper turns the window's paper code into the catalogue's paper.
    int paper = CataloguePaper(PaperCode);
    // With no surface highlighted, selectedIndex gives -1, which is raised to surface 0.
    const int surface = std::max(0, Papier->selectedIndex());
    // Unticking WymusBox asks OfferedFormats for the dynamic listing.
    const bool dynamicMode = !WymusBox->isChecked();
    if (QFileInfo(zk::AppFile(kCatalogue)).isFile()) {
        const int used = PaperWithFallback(XML, paper);
        // If the catalogue has nothing for this paper, PaperWithFallback names another one.
        // PaperCode is reset too, so the summary and the later checks match the paper whose
        // formats are shown.
        if (used != paper) {
            paper = used;
            PaperCode = PaperKodak;
        }
        for (const OfferedFormat& f : OfferedFormats(XML, paper, surface, dynamicMode)) {
            const int i = Formaty->appendItem(miniPicture(f.mini));
            Formaty->setCaption(i, zk::Caption::Bottom, f.name);
            Formaty->setCaptionColor(i, zk::Caption::Bottom, zk::fromBgr(kNavy));
        }
    }
    // The lock makes FormatyImageSelect return at once. Highlighting the first format of a rebuilt
    // list therefore does not relabel the selected photos with that format.
    FormatSelectLock = true;
    if (Formaty->count() > 0)
        Formaty->select(0);
    FormatSelectLock = false;
}

void TFWybrane::giveSurfaceToSelected()
{
    if (!Multi)
        return;
    // The captions of the offered formats are gathered so that CaptionForSurface can match each
    // photo's format to one offered on the new surface.
    QStringList offered;
    for (int i = 0; i < Formaty->count(); ++i)
        offered << Formaty->caption(i, zk::Caption::Bottom);
    const int surface = Papier->selectedIndex();
    for (int i : Multi->selectedIndexes()) {
        // The list is checked again on each pass, because letMessagesRun lets other handlers run
        // and change the list between photos.
        if (!Multi || i >= Multi->count())
            break;
        // A photo for which CaptionForSurface gives nothing keeps its caption.
        if (const auto caption = CaptionForSurface(Multi->caption(i, zk::Caption::Info), offered, surface))
            Multi->setCaption(i, zk::Caption::Info, *caption);
        letMessagesRun();
    }
}

void TFWybrane::PapierImageSelect(int index)
{
    Q_UNUSED(index); // the highlighted surface counts
    {
        // Painting of both lists is held while they are rebuilt. Surfaces are given to the photos
        // only if building the format list finished without failure.
        PaintLock lockPhotos(Multi);
        PaintLock lockFormats(Formaty);
        if (zk::guarded("FWybrane.PapierImageSelect", [this] { buildFormatList(); }))
            zk::guarded("FWybrane.PapierImageSelect", [this] { giveSurfaceToSelected(); });
    }
    // Runs after the locks are released, so the summary is made from the finished captions.
    ZrobNalepkeClick();
}

void TFWybrane::PapierClick()
{
    // Without a selected photo the surface is not applied; the select notice is shown instead.
    if (selectedPhotoCount() > 0)
        PapierImageSelect(Papier->selectedIndex());
    else
        showSelectNotice();
}

void TFWybrane::FormatyImageSelect(int index)
{
    Q_UNUSED(index); // the highlighted format counts
    if (FormatSelectLock)
        return;
    {
        PaintLock lockPhotos(Multi);
        // In album mode every photo takes the chosen format. ApplyToAll stays set until
        // StartPrintOrder clears it.
        if (albumMode())
            ApplyToAll = true;
        zk::guarded("FWybrane.FormatyImageSelect", [this] {
            const int f = Formaty->selectedIndex();
            if (!Multi || f < 0)
                return;
            // The caption is built once from the format name and the highlighted surface index,
            // then written to every labelled photo.
            const QString caption = CaptionForFormat(Formaty->caption(f, zk::Caption::Bottom), Papier->selectedIndex());
            for (int i : labelledPhotos()) {
                if (!Multi || i >= Multi->count())
                    break;
                Multi->setCaption(i, zk::Caption::Info, caption);
            }
        });
    }
    ZrobNalepkeClick();
}

void TFWybrane::FormatyClick()
{
    // Services other than prints take the click even with nothing selected. In album mode
    // ApplyToAll covers every photo. Deselecting afterwards makes the next click start from no
    // selection.
    if (ServiceKind != ServicePrints || selectedPhotoCount() > 0) {
        FormatyImageSelect(Formaty->selectedIndex());
        deselectAllPhotos();
    } else {
        showSelectNotice();
    }
}

void TFWybrane::showSelectNotice()
{
    // The program's notice is preferred. Otherwise a notice of this window's own is made on first
    // need and kept for later calls.
    if (FZaznacz) {
        FZaznacz->ShowModal();
        return;
    }
    // A window made without the program's globals keeps a notice of its own.
    if (!selectNotice_)
        selectNotice_ = std::make_unique<TFZaznacz>();
    selectNotice_->ShowModal();
}

// --- help ----------------------------------------------------------------------------

void TFWybrane::LogoClick()
{
    // The help page opened depends on the edition's LabBrand flag and, for the brand, on album
    // mode.
    const bool labBrand = CurrentEdition().LabBrand;
    if (labBrand)
        zk::OpenUrl(albumMode() ? QStringLiteral("https://www.zenkavo.pl/index.php?&action=p_zenkavo_4")
                                : QStringLiteral("https://www.zenkavo.pl/index.php?&action=p_zenkavo_2"));
    else
        zk::OpenUrl(QStringLiteral("http://www.zenkavo-lab.pl/pomoc/"));
}

// --- the order summary -------------------------------------------------------------

void TFWybrane::ZrobNalepkeClick()
{
    // Each photo's Info caption (format) and Top caption (copies) are paired in list order.
    // Without a list photoCount is 0, so Multi is never read.
    zk::guarded("FWybrane.ZrobNalepkeClick", [this] {
        QList<OrderItemCaptions> items;
        for (int i = 0; i < photoCount(); ++i)
            items.append({Multi->caption(i, zk::Caption::Info), Multi->caption(i, zk::Caption::Top)});
        // The whole summary is kept in summary_ because SummaryRows reads its entries, not the
        // text.
        summary_ = OrderSummary(items, PaperCode);
        Nalepka->setPlainText(summary_.text);
    });
}

QList<SummaryRow> TFWybrane::SummaryRows() const
{
    static const struct {
        char letter;
        int surface;
    } surfaces[] = {{'B', SurfaceGloss}, {'M', SurfaceMatt}, {'E', SurfaceMetallic}, {'J', SurfaceSilk}};
    QList<SummaryRow> rows;
    // The rows come from the entries themselves, so a format name with "=" or
    // "]" in it stays whole.
    for (const OrderSummaryEntry& e : summary_.entries) {
        SummaryRow row;
        // Prints rows get the format name and a surface word chosen by the entry's letter; an
        // unknown letter leaves the surface as the row's default. Other services use the entry key
        // as the format.
        if (ServiceKind != ServicePrints) {
            row.format = e.key;
        } else {
            row.format = e.format;
            for (const auto& s : surfaces)
                if (e.letter == QLatin1Char(s.letter))
                    row.surface = SurfaceDescriptionWord(s.surface);
        }
        // Copies beyond the int range are clamped; for example, 3000000000 becomes INT_MAX.
        row.copies = int(std::clamp<qint64>(e.copies, INT_MIN, INT_MAX));
        rows.append(row);
    }
    return rows;
}

// --- copies ----------------------------------------------------------------------------

void TFWybrane::setCopiesText(int copies)
{
    // A different text runs KopieChange; the same text runs nothing.
    Kopie->setText(QString::number(copies));
}

// The copies to every selected photo (every photo with ApplyToAll), then the summary.
void TFWybrane::copiesToPhotos(int copies)
{
    {
        // The lambda captures copies by reference; it is used only inside this call.
        PaintLock lock(Multi);
        zk::guarded("FWybrane.copiesToPhotos", [&] {
            if (!Multi)
                return;
            // The copies caption is built once and written to each labelled photo.
            const QString caption = CopiesCaptionFor(copies);
            for (int i : labelledPhotos()) {
                if (!Multi || i >= Multi->count())
                    break;
                Multi->setCaption(i, zk::Caption::Top, caption);
                // Other messages run between photos, which is why the list is checked again at the
                // top of each pass.
                letMessagesRun();
            }
        });
    }
    ZrobNalepkeClick();
}

void TFWybrane::KopieChange()
{
    // CopiesFromText turns the field's text into an allowed count; its text may differ from what
    // was typed.
    const int copies = CopiesFromText(Kopie->text());
    // If the corrected number's text differs from the field, the field is rewritten and the
    // handler returns. The rewrite runs the handler once more with matching text, so the copies
    // are applied once rather than twice.
    if (Kopie->text() != QString::number(copies)) {
        // The corrected text runs this handler again, which applies it.
        setCopiesText(copies);
        return;
    }
    copiesToPhotos(copies);
}

void TFWybrane::PlusClick()
{
    if (selectedPhotoCount() == 0) {
        showSelectNotice();
        return;
    }
    // The field's count is stepped up by one through CopiesFromText.
    const int copies = CopiesFromText(Kopie->text(), +1);
    // When the stepped text equals the field, as at a limit, setText would run nothing, so the
    // copies are applied directly.
    if (Kopie->text() != QString::number(copies))
        setCopiesText(copies); // KopieChange applies it
    else
        copiesToPhotos(copies);
}

void TFWybrane::MinusClick()
{
    if (selectedPhotoCount() == 0) {
        showSelectNotice();
        return;
    }
    // Same as PlusClick, stepping down by one.
    const int copies = CopiesFromText(Kopie->text(), -1);
    if (Kopie->text() != QString::number(copies))
        setCopiesText(copies);
    else
        copiesToPhotos(copies);
}

void TFWybrane::ClearBtnClick()
{
    {
        PaintLock lock(Multi);
        zk::guarded("FWybrane.ClearBtnClick", [this] {
            // Every photo, not only the selected ones, is reset to kMinCopies, and the field
            // follows.
            const QString one = CopiesCaptionFor(kMinCopies);
            for (int i = 0; i < photoCount(); ++i)
                Multi->setCaption(i, zk::Caption::Top, one);
            setCopiesText(kMinCopies);
        });
    }
    ZrobNalepkeClick();
}

// --- selection and removal ----------------------------------------------------------------

void TFWybrane::MultiImageSelect(int index)
{
    // An index outside the list is ignored.
    if (!Multi || index < 0 || index >= Multi->count())
        return;
    // The selected photo's copies go into Kopie, and through KopieChange to
    // every selected photo.
    Kopie->setText(CopiesOfCaption(Multi->caption(index, zk::Caption::Top)));
}

void TFWybrane::ZaznaczBtnClick()
{
    // The label's own text holds the toggle state. MultiImageDraw keeps it in step with the
    // selection.
    if (Label9->text().contains(QStringLiteral("zaznacz"))) {
        if (Multi)
            Multi->selectAll();
        Label9->setText(QStringLiteral("odznacz wszystkie"));
    } else {
        deselectAllPhotos();
        Label9->setText(QStringLiteral("zaznacz wszystkie"));
    }
}

void TFWybrane::MultiKeyDown(QKeyEvent* event)
{
    // Ctrl+A selects every photo; other keys pass by.
    if (Multi && event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        Multi->selectAll();
}

void TFWybrane::MultiKeyUp(QKeyEvent* event)
{
    // These keys act on release, not on press.
    switch (event->key()) {
    case Qt::Key_Delete:
        UsunBtnClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EdycjaBtnClick();
        break;
    default:
        break;
    }
}

void TFWybrane::UsunBtnClick()
{
    if (!Multi)
        return;
    // empty is set inside the guarded block and read after it. The message and the way back are
    // offered only when the block finished and the list is now empty.
    bool empty = false;
    const bool done = zk::guarded("FWybrane.UsunBtnClick", [&] {
        {
            PaintLock lock(Multi);
            // Removing an item frees its TOpis with it.
            Multi->removeItems(Multi->selectedIndexes());
        }
        // The photo still selected after removal refills the copies field from its own caption.
        if (const int now = Multi->selectedIndex(); now >= 0)
            MultiImageSelect(now);
        // Rebuilt also for an empty list, so no removed photo stays in it.
        ZrobNalepkeClick();
        // The count label is updated to the number of photos left.
        IleLab->setText(QString::number(photoCount()));
        empty = photoCount() == 0;
    });
    if (done && empty) {
        zk::ShowMessage(QString::fromUtf8("Brak zdjęć do wysłania."));
        WrocBtnClick();
    }
}

// --- album order by drag ----------------------------------------------------------------------

void TFWybrane::MultiMouseMove(Qt::MouseButtons buttons)
{
    // Dragging is only for album orders and only with the left button. Mouse selection is turned
    // off so that moving does not change the selection; MultiEndDrag turns it back on.
    if (!albumMode() || !Multi || !(buttons & Qt::LeftButton))
        return;
    Multi->setMouseSelection(false);
    if (!Multi->isDragging())
        Multi->beginDrag(5);
}

void TFWybrane::MultiDragOver(zk::ThumbList* source, bool& accept)
{
    // Only drags from this list itself are accepted, and only in album mode. The viewport is
    // repainted while the drag passes over it.
    accept = albumMode() && Multi && source == Multi;
    if (accept)
        Multi->viewport()->update();
}

void TFWybrane::MultiDragDrop(zk::ThumbList* source, const QPoint& pos)
{
    if (!albumMode() || !Multi || source != Multi)
        return;
    zk::guarded("FWybrane.MultiDragDrop", [&] {
        const std::vector<int> selected = Multi->selectedIndexes();
        if (selected.empty())
            return;
        // AlbumDragOrder takes the photo count, the selected indexes and the insertion point under
        // the drop. It returns the new order, which reorder applies to the list.
        const std::vector<int> order =
            AlbumDragOrder(Multi->count(), QList<int>(selected.begin(), selected.end()), Multi->insertionIndexAt(pos));
        Multi->reorder(order);
    });
}

void TFWybrane::MultiEndDrag()
{
    if (Multi)
        Multi->setMouseSelection(true);
}

// --- the overlay over the thumbnails ---------------------------------------------------------

bool TFWybrane::ensureFullSize(int index)
{
    // Returns whether a positive full width and height are known for the photo. Known sizes come
    // from the list; otherwise the file header is read and the size stored.
    if (!Multi || index < 0 || index >= Multi->count())
        return false;
    if (Multi->sizeKnown(index) && Multi->fullWidth(index) > 0 && Multi->fullHeight(index) > 0)
        return true;
    // A file whose header cannot be read now is tried again at its next drawing.
    const std::optional<QSize> size = zk::readImageSize(Multi->fileName(index));
    // A failed read leaves the size unknown, so it is tried again the next time it is needed.
    if (!size || size->width() <= 0 || size->height() <= 0)
        return false;
    Multi->setFullSize(index, size->width(), size->height());
    Multi->setSizeKnown(index, true);
    return true;
}

void TFWybrane::MultiImageDraw(QPainter& painter, int index, const QRect& thumbRect, const QRect& cellRect)
{
    if (!Multi || index < 0 || index >= Multi->count())
        return;
    zk::guarded("FWybrane.MultiImageDraw", [&] {
        // "zaznacz wszystkie" / "odznacz wszystkie" follows the selection.
        const bool saysSelect = Label9->text().contains(QStringLiteral("zaznacz"));
        // The toggle label is corrected only when it disagrees with whether anything is selected.
        if (Multi->selectedCount() > 0 && saysSelect)
            Label9->setText(QStringLiteral("odznacz wszystkie"));
        else if (Multi->selectedCount() == 0 && !saysSelect)
            Label9->setText(QStringLiteral("zaznacz wszystkie"));

        const TOpis* opis = Multi->payload<TOpis>(index);
        FormatOverlay overlay;
        overlay.cell = cellRect;
        overlay.profileIcon = ProfileIcon;
        // A missing TOpis shows neither the profile icon nor the levels icon. The levels icon
        // shows whether automatic levels are wanted or already baked in.
        overlay.profile = opis && opis->WantProfile;
        overlay.levelsIcon = AutoLevelsIcon;
        overlay.levels = opis && (opis->WantAutoLevels || opis->AutoLevelsBaked);

        // Without a usable size nothing of the overlay is drawn for this photo, icons included,
        // until a later drawing succeeds.
        if (!ensureFullSize(index))
            return;
        const int w = Multi->fullWidth(index);
        const int h = Multi->fullHeight(index);

        // The shape check: the format caption in red with the crop's guide
        // lines when the photo does not have its format's shape, else in black.
        const QString caption = Multi->caption(index, zk::Caption::Info);
        // CheckShape compares the photo's width and height with the format named in its caption,
        // taking WymusBox into account.
        const ShapeCheckResult check =
            CheckShape(SplitFormatCaption(caption).format, WymusBox->isChecked(), Multi->fileName(index), w, h);
        overlay.ink = check.marked ? zk::fromBgr(kRed) : QColor(Qt::black);
        const zk::CaptionStyle style = Multi->captionStyle(index, zk::Caption::Info);
        // The caption colour is changed only when it differs from the ink.
        if (style.color != overlay.ink)
            Multi->setCaptionColor(index, zk::Caption::Info, overlay.ink);
        if (!caption.isEmpty()) {
            // The list drew the caption before this overlay: it is drawn again in its colour.
            int bottom = cellRect.bottom() + 1;
            if (!Multi->caption(index, zk::Caption::Bottom).isEmpty())
                bottom -= Multi->stripHeight();
            overlay.caption = caption;
            overlay.captionStrip =
                QRect(cellRect.left(), bottom - Multi->stripHeight(), cellRect.width(), Multi->stripHeight());
            // An invalid background in the caption style falls back to the list's thumbnail
            // background.
            overlay.stripBackground = style.background.isValid() ? style.background : Multi->thumbBackground();
            overlay.captionFont = style.font;
        }
        if (check.marked) {
            // An empty thumbnail rectangle falls back to the picture's own width for placing the
            // guide lines.
            const int pictureWidth = thumbRect.width() > 0 ? thumbRect.width() : Multi->picture(index).width();
            overlay.guideLines =
                ShapeGuideLines(check, w, h, cellRect.left(), cellRect.top(), cellRect.width(), pictureWidth);
        }
        // Album: the photo's position in the book.
        if (albumMode())
            overlay.albumPosition = index + 1;
        drawFormatOverlay(painter, overlay);
    });
}

void TFWybrane::MultiDblClick()
{
    // Prints open the preview on a double click; other services open the editor.
    if (ServiceKind != ServicePrints)
        EdycjaBtnClick();
    else
        PrevBtnClick();
}

// --- the editor and the preview ------------------------------------------------------------

void TFWybrane::EdycjaBtnClick()
{
    if (selectedPhotoCount() == 0) {
        showSelectNotice();
        return;
    }
    zk::guarded("FWybrane.EdycjaBtnClick", [this] {
        // The editor works on the first selected photo, which is made the selection.
        const int i = Multi->selectedIndexes().front();
        Multi->select(i);
        // The crop shape comes from the photo's real size, read once if not known.
        ensureFullSize(i);
        // If ensureFullSize could not read the size, the crop uses whatever width and height the
        // list holds.
        CropAspect = EditorCropAspect(SplitFormatCaption(Multi->caption(i, zk::Caption::Info)).format,
                                      WymusBox->isChecked(), Multi->fullWidth(i), Multi->fullHeight(i));
        if (FEdit) {
            FEdit->FromDesigner = false;
            FEdit->ShowModal();
        } else
            qWarning("FWybrane: no editor window");
    });
    // Runs after the editor's modal showing has ended.
    deselectAllPhotos();
}

bool TFWybrane::editorForcedFormat() const
{
    return WymusBox->isChecked();
}

void TFWybrane::PrevBtnClick()
{
    TFPrev* prev = FPrev;
    if (!prev) {
        qWarning("FWybrane: no preview window");
        return;
    }
    // The preview is put back to two views before the selection check, even when only the notice
    // follows.
    prev->showTwoViews();
    if (selectedPhotoCount() == 0) {
        showSelectNotice();
        return;
    }
    // Services after prints show a single view.
    const bool oneView = ServiceKind > ServicePrints;
    zk::guarded("FWybrane.PrevBtnClick", [&] {
        const int i = Multi->selectedIndex();
        const TOpis* opis = Multi->payload<TOpis>(i);
        const bool baked = opis && opis->AutoLevelsBaked;
        // If the photo cannot be loaded, no preview is shown.
        if (!prev->LoadPhoto(Multi->fileName(i)))
            return;
        letMessagesRun();
        // Image2 gets the photo as loaded. Image gets an automatic-levels copy unless the levels
        // are already baked into the photo.
        const QImage asItIs = prev->Image->image();
        const QSize full = prev->Image->fullSize();
        prev->Image2->setImage(asItIs, full);
        if (!baked) {
            // The left pane: the photo with automatic levels; the right: as it is.
            QImage corrected = asItIs;
            AutoLevels(corrected);
            prev->Image->setImage(corrected, full);
        }
        if (oneView)
            prev->showOneView();
        prev->ShowModal();
    });
    // After the modal showing, a single-view preview keeps Panel1 shown and Panel2 hidden. Image2
    // is hidden in both cases.
    if (oneView) {
        prev->Panel1->show();
        prev->Panel2->hide();
    }
    prev->Image2->hide();
    deselectAllPhotos();
}

// --- the way back ----------------------------------------------------------------------------

TFPowrot* TFWybrane::goBackQuestion()
{
    // The program's question is preferred. Otherwise one of this window's own is made on first
    // need and kept.
    if (FPowrot)
        return FPowrot;
    // A window made without the program's globals keeps a question of its own.
    if (!goBackQuestion_)
        goBackQuestion_ = std::make_unique<TFPowrot>();
    return goBackQuestion_.get();
}

void TFWybrane::WrocBtnClick()
{
    TFPowrot* question = goBackQuestion();
    question->Label1->setText(
        QString::fromUtf8("Powrót do poprzedniego okna spowoduje utratę wszystkich ustawień formatów."));
    // The answer is reset before showing, so an earlier answer is never read; only 1 means go
    // back.
    question->GoBackConfirmed = 0;
    question->ShowModal();
    if (question->GoBackConfirmed != 1)
        return;
    // Set before close so that FormClose asks nothing.
    GoingBack = true;
    zk::guarded("FWybrane.WrocBtnClick", [this] {
        letMessagesRun();
        {
            PaintLock lock(Multi);
            // An empty list has no first photo to select.
            if (photoCount() > 0)
                Multi->select(0);
        }
        // Without a road the window just closes.
        if (road_)
            road_->showMainWindow();
        close();
    });
    deselectAllPhotos();
}

// --- closing -------------------------------------------------------------------------------

void TFWybrane::FormClose(zk::CloseAction& action)
{
    // A program that is ending asks nothing.
    if (GoingBack || OrderSent || zk::Form::quitRequested())
        return;
    // Without the quit question the close goes ahead.
    if (!FZamknac) {
        qWarning("FWybrane: no quit question");
        return;
    }
    FZamknac->ShowModal();
    // Checked again because the program may have been asked to end while the question was shown.
    if (zk::Form::quitRequested())
        return;
    // An answer of 1 hands the ending of the program to the road. Any other answer keeps the
    // window open through CloseAction::None.
    if (FZamknac->QuitConfirmed == 1) {
        if (road_)
            road_->endProgram();
        return;
    }
    action = zk::CloseAction::None;
}

// --- the next step ---------------------------------------------------------------------------

bool TFWybrane::photoCountRefused()
{
    // verdict keeps its default if the check fails, and the caller then lets the step go on.
    PhotoCountVerdict verdict;
    // A failure of this check lets the step go on.
    zk::guarded("FWybrane.photoCountRefused", [&] {
        // The highlighted format counts, whatever formats the photos have.
        const int f = Formaty->selectedIndex();
        // A format caption is passed only when a format is highlighted and the catalogue file
        // exists; otherwise CheckPhotoCount gets no format.
        std::optional<QString> highlighted;
        if (f >= 0 && QFileInfo(zk::AppFile(kCatalogue)).isFile())
            highlighted = Formaty->caption(f, zk::Caption::Bottom);
        verdict = CheckPhotoCount(XML, PaperCode, highlighted, photoCount());
    });
    // A true result means the step was refused and its message already shown.
    if (verdict.goOn)
        return false;
    zk::ShowMessage(verdict.message);
    return true;
}

void TFWybrane::DalejBtnClick()
{
    // An order never leaves without photos, whatever the customer answered
    // before (a "Nie" to the way back after the last photo was removed).
    if (photoCount() == 0) {
        zk::ShowMessage(QString::fromUtf8("Brak zdjęć do wysłania."));
        return;
    }
    if (photoCountRefused())
        return;
    // The road decides the next window and receives this one.
    zk::guarded("FWybrane.DalejBtnClick", [this] {
        if (road_)
            road_->next(*this);
        else
            qWarning("FWybrane: no road on");
    });
}

void TFWybrane::setRoad(std::unique_ptr<FormatOrderRoad> road)
{
    // Takes ownership of the road and replaces any earlier one.
    road_ = std::move(road);
}

void TFWybrane::ClearSentOrder()
{
    // Set first, so that closing the window after sending asks nothing.
    OrderSent = true;
    if (Multi) {
        PaintLock lock(Multi);
        // Removing the items frees their TOpis with them.
        Multi->clear();
    }
    // The summary is rebuilt from the now empty list, and the count shows 0.
    ZrobNalepkeClick();
    IleLab->setText(QStringLiteral("0"));
}

// The program's instance; it stays null until start-up creates the window.
TFWybrane* FWybrane = nullptr;
