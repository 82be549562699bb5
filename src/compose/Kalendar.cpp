/*
 * Lays an order's photo under a template for calendars or cards and saves the result as the
 * order's new photo. Wybor lists the template pictures of the order's format, Obraz shows the
 * order's photo with a movable selection, and Image stacks three layers: a white background, the
 * selected part of the photo, and the template with its mask as opacity. FormActivate builds these
 * layers and loads the templates and the photo; "dodaj" copies the selection into the photo layer,
 * and the arrow, size and turn buttons change that layer. "dalej" merges the layers into a JPEG in
 * the program's Temp folder, points the order at it and closes with mrOk. busy_ turns clicks away
 * while loading or saving, and templateProblem_ keeps the last template error so later clicks
 * repeat it.
 */
#include "compose/Kalendar.h"

#include "compose/KalendarViews.h"
#include "compose/rules/ComposeImage.h"
#include "compose/rules/ComposeTemplates.h"
#include "lab/rules/LabHosts.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Wcbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window's geometry and colours in one place.
namespace geometry {
constexpr QSize kWindow{1100, 760};
constexpr QSize kMinimum{900, 620};
constexpr QSize kTemplateThumb{160, 120};
constexpr int kTemplateGap = 10;     // above each template
constexpr int kTemplateColumn = 186; // the template list's width
constexpr int kScrollStep = 4;       // px per step of the template list's buttons
// Timer1's interval: a held button repeats its step every 10 ms, so holding a list button for one
// second scrolls up to 100 × 4 = 400 px.
constexpr int kRepeatMs = 10;
// The list's scroll buttons span the whole template column, 186 px wide.
constexpr QSize kListButton{kTemplateColumn, 26};
constexpr QSize kArrow{40, 36};
constexpr QSize kTool{76, 50};
} // namespace geometry

constexpr unsigned kWindowColour = 0xD1D3D4;
constexpr unsigned kListColour = 0xB4B4B4;  // the system's active-border grey
constexpr unsigned kFrameColour = 0x0000FF; // red
constexpr unsigned kTitleColour = 0x800000; // navy

// kSaving stands in FileLab while "dalej" saves; kSaveFailed covers any failing save step;
// kNoPhoto means the order names no photo; kBadPhoto means the named file could not be decoded.
const char* const kSaving = "Trwa zachowywanie obrazka. Proszę czekać...";
const char* const kSaveFailed = "Nie udało się zachować obrazka.";
const char* const kNoPhoto = "Proszę zaznaczyć zdjęcie";
const char* const kBadPhoto = "Nieprawidłowy plik.";

// Literals holding non-ASCII letters go through this so they arrive as UTF-8.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The bold 14-point heading in the title colour, used over each of the three columns.
QLabel* title(QWidget* parent, const char* name, const char* caption)
{
    return arialLabel(parent, name, text(caption), 14, true, zk::fromBgr(kTitleColour));
}

// The templates' file names in a folder, as the file system lists them.
QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too. fillTemplateList and the case-insensitive lookup in
    // loadTemplate both work from this listing.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Timer1 is created before buildLayout, but nothing starts it until a held button calls
// startRepeat.
TFKal::TFKal(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FKal");
    // No caption text; the platform's sizeable border.
    setWindowTitle(QString());
    resize(geometry::kWindow);
    setMinimumSize(geometry::kMinimum);
    fillWith(this, kWindowColour);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(geometry::kRepeatMs);
    connect(Timer1, &QTimer::timeout, this, &TFKal::Timer1Timer);

    buildLayout();
    centerOnScreen();
}

TFKal::~TFKal() = default;

// The window owns the order. Each step that needs the format, folders or photo first checks order_
// and does nothing, or only warns, while it is unset.
void TFKal::setOrder(std::unique_ptr<ComposerOrder> order)
{
    order_ = std::move(order);
}

void TFKal::buildLayout()
{
    // Three columns sit over the button row and the status panel. The middle and right columns get
    // stretch 1, so spare width goes to the two views, and the template column stays 186 px wide.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 0);
    root->setSpacing(6);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);
    root->addLayout(columns, 1);

    // Templates, scrolled by the buttons above and below them.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(title(this, "Label1", "Proszę wybrać wzór"));
    EZButton5 = arrowButton(this, "EZButton5", Qt::UpArrow, geometry::kListButton, zk::fromBgr(kTitleColour));
    left->addWidget(EZButton5);
    Wybor = new zk::ThumbList(this);
    Wybor->setObjectName("Wybor");
    Wybor->setThumbSize(geometry::kTemplateThumb);
    Wybor->setVerticalGap(geometry::kTemplateGap);
    // A single column with no scroll bars and no keyboard selection. Only EZButton5 and EZButton6
    // (steps 4 and 5) scroll it, and only a click changes the template.
    Wybor->setGridColumns(1);
    Wybor->setSelectionStyle(zk::ThumbList::SelectionStyle::Frame);
    Wybor->setSelectionColor(zk::fromBgr(kFrameColour));
    Wybor->setSelectionFrameWidth(2);
    Wybor->setViewBackground(zk::fromBgr(kListColour));
    Wybor->setThumbBackground(zk::fromBgr(kListColour));
    Wybor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Wybor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Wybor->setKeyboardSelection(false);
    Wybor->setFixedWidth(geometry::kTemplateColumn);
    left->addWidget(Wybor, 1);
    EZButton6 = arrowButton(this, "EZButton6", Qt::DownArrow, geometry::kListButton, zk::fromBgr(kTitleColour));
    left->addWidget(EZButton6);
    columns->addLayout(left);

    // The photo with its selection, and "dodaj" under it.
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    middle->addWidget(title(this, "Label2", "Kadrowanie"));
    Obraz = new KalPhotoView(this);
    Obraz->setObjectName("Obraz");
    Obraz->setBackground(zk::fromBgr(kWindowColour));
    middle->addWidget(Obraz, 1);
    auto* photoTools = new QHBoxLayout;
    DodajBtn = pictureButton(this, "DodajBtn", FaceSpec{"dodaj", Glyph::Plus, {60, 50}});
    photoTools->addStretch(1);
    photoTools->addWidget(DodajBtn);
    photoTools->addStretch(1);
    middle->addLayout(photoTools);
    columns->addLayout(middle, 1);

    // The composition, and under it the move cross, the sizes and the turn.
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(title(this, "Label3", "Wykadrowane zdęcie"));
    Image = new KalCompositionView(this);
    Image->setObjectName("Image");
    Image->setBackground(zk::fromBgr(kWindowColour));
    right->addWidget(Image, 1);
    auto* tools = new QHBoxLayout;
    auto* cross = new QGridLayout;
    cross->setSpacing(2);
    EZButton1 = arrowButton(this, "EZButton1", Qt::UpArrow, geometry::kArrow, zk::fromBgr(kTitleColour));
    EZButton2 = arrowButton(this, "EZButton2", Qt::DownArrow, geometry::kArrow, zk::fromBgr(kTitleColour));
    EZButton3 = arrowButton(this, "EZButton3", Qt::RightArrow, geometry::kArrow, zk::fromBgr(kTitleColour));
    EZButton4 = arrowButton(this, "EZButton4", Qt::LeftArrow, geometry::kArrow, zk::fromBgr(kTitleColour));
    cross->addWidget(EZButton1, 0, 1);
    cross->addWidget(EZButton4, 1, 0);
    cross->addWidget(EZButton3, 1, 2);
    cross->addWidget(EZButton2, 2, 1);
    tools->addStretch(1);
    tools->addLayout(cross);
    tools->addSpacing(12);
    SizeDown = pictureButton(this, "SizeDown", FaceSpec{"pomniejsz", Glyph::ZoomOut, geometry::kTool});
    SizeUP = pictureButton(this, "SizeUP", FaceSpec{text("powiększ"), Glyph::ZoomIn, geometry::kTool});
    EZButton7 = pictureButton(this, "EZButton7", FaceSpec{text("obrót o 90"), Glyph::None, geometry::kTool});
    // The three tool buttons are added vertically centred next to the move cross.
    for (QWidget* w :
         {static_cast<QWidget*>(SizeDown), static_cast<QWidget*>(SizeUP), static_cast<QWidget*>(EZButton7)})
        tools->addWidget(w, 0, Qt::AlignVCenter);
    tools->addStretch(1);
    right->addLayout(tools);
    columns->addLayout(right, 1);

    // Help, cancel and next.
    auto* bottom = new QHBoxLayout;
    Logo = pictureButton(this, "Logo", "pomoc");
    WrocBtn = pictureButton(this, "WrocBtn", FaceSpec{"anuluj", Glyph::Cross, {60, 50}});
    DalejBtn = pictureButton(this, "DalejBtn", "dalej");
    bottom->addWidget(Logo);
    bottom->addStretch(1);
    bottom->addWidget(WrocBtn);
    bottom->addWidget(DalejBtn);
    root->addLayout(bottom);

    // The status panel under everything.
    StatusPanel = new QWidget(this);
    StatusPanel->setObjectName("StatusPanel");
    fillWith(StatusPanel, kWindowColour);
    auto* status = new QVBoxLayout(StatusPanel);
    status->setContentsMargins(0, 2, 0, 4);
    FileLab = new QLabel(StatusPanel);
    FileLab->setObjectName("FileLab");
    FileLab->setAlignment(Qt::AlignCenter);
    BarMulti = new QProgressBar(StatusPanel);
    BarMulti->setObjectName("BarMulti");
    BarMulti->setRange(0, 100);
    BarMulti->setValue(0);
    BarMulti->setTextVisible(false);
    BarMulti->setFixedHeight(12);
    status->addWidget(FileLab);
    status->addWidget(BarMulti);
    root->addWidget(StatusPanel);

    // The list buttons use the EZButton1/EZButton2 slots, which repeat steps 4 and 5; the photo
    // arrows use the BSMorphButton24–27 slots. Each photo arrow repeats its step while held and
    // also takes one step on click.
    connect(EZButton5, &TWCButton::OnMouseDown, this, &TFKal::EZButton1MouseDown);
    connect(EZButton5, &TWCButton::OnMouseUp, this, &TFKal::EZButton1MouseUp);
    connect(EZButton6, &TWCButton::OnMouseDown, this, &TFKal::EZButton2MouseDown);
    connect(EZButton6, &TWCButton::OnMouseUp, this, &TFKal::EZButton2MouseUp);
    connect(EZButton1, &TWCButton::OnMouseDown, this, &TFKal::BSMorphButton24MouseDown);
    connect(EZButton2, &TWCButton::OnMouseDown, this, &TFKal::BSMorphButton25MouseDown);
    connect(EZButton3, &TWCButton::OnMouseDown, this, &TFKal::BSMorphButton26MouseDown);
    connect(EZButton4, &TWCButton::OnMouseDown, this, &TFKal::BSMorphButton27MouseDown);
    connect(EZButton1, &TWCButton::OnMouseUp, this, &TFKal::BSMorphButton24MouseUp);
    connect(EZButton2, &TWCButton::OnMouseUp, this, &TFKal::BSMorphButton25MouseUp);
    connect(EZButton3, &TWCButton::OnMouseUp, this, &TFKal::BSMorphButton26MouseUp);
    connect(EZButton4, &TWCButton::OnMouseUp, this, &TFKal::BSMorphButton27MouseUp);
    connect(EZButton1, &TWCButton::OnClick, this, &TFKal::BSMorphButton24Click);
    connect(EZButton2, &TWCButton::OnClick, this, &TFKal::BSMorphButton25Click);
    connect(EZButton3, &TWCButton::OnClick, this, &TFKal::BSMorphButton26Click);
    connect(EZButton4, &TWCButton::OnClick, this, &TFKal::BSMorphButton27Click);
    connect(SizeDown, &TWCButton::OnClick, this, &TFKal::BSMorphButton28Click);
    connect(SizeUP, &TWCButton::OnClick, this, &TFKal::BSMorphButton29Click);
    connect(EZButton7, &TWCButton::OnClick, this, &TFKal::BSMorphButton30Click);
    connect(DodajBtn, &TWCButton::OnClick, this, &TFKal::DodajBtnClick);
    connect(DalejBtn, &TWCButton::OnClick, this, &TFKal::DalejBtnClick);
    // WrocBtn cancels through BSMorphButton9Click; Logo opens the help page.
    connect(WrocBtn, &TWCButton::OnClick, this, &TFKal::BSMorphButton9Click);
    connect(Logo, &TWCButton::OnClick, this, &TFKal::InfoBtnClick);
    // The clicked index is dropped because loadTemplate reads Wybor's selection itself.
    connect(Wybor, &zk::ThumbList::imageClick, this, [this](int) { WyborClick(); });
}

// --- activation and templates ----------------------------------------------------

void TFKal::FormActivate()
{
    // busy_ stays set for the whole activation, so template clicks, moves and "dalej" are refused
    // until both loads finish.
    busy_ = true;
    zk::guarded("FKal.FormActivate", [this] {
        // Background (locked), photo at (0, 0), template (locked).
        if (Image->layerCount() != 1)
            Image->clear();
        Image->layer(0).locked = true;
        Image->addLayer(false);
        Image->addLayer(true);
        // Lets the window paint before the slow loads, without taking clicks.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        BarMulti->setValue(0);
        // The order matters: fillTemplateList selects item 0 before loadTemplate reads the
        // selection.
        fillTemplateList();
        loadTemplate();
        loadPhoto();
        // The default selection is only set when the photo decoded; it comes from MiddleHalf of
        // the photo's size.
        if (!Obraz->isEmpty())
            Obraz->setSelection(MiddleHalf(Obraz->photo().size()));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        Image->redraw();
    });
    busy_ = false;
}

void TFKal::fillTemplateList()
{
    // A missing order or folder leaves the list empty. loadTemplate then names the problem.
    Wybor->clear();
    if (!order_) {
        qWarning("FKal: no order to work on");
        return;
    }
    const std::optional<QString> folder = TemplateFolder(order_->programFolder(), CardsMode, order_->formatName());
    if (!folder)
        return; // the template load says why
    for (const QString& name : TemplateFileNames(filesIn(*folder))) {
        const QString path = *folder + "/" + name;
        QImage thumb;
        // A file that does not decode still gets an item with a null thumbnail, so each item keeps
        // its full path as its file name.
        if (const auto decoded = zk::loadImage(path, geometry::kTemplateThumb))
            thumb = zk::scaledToFit(decoded->image, geometry::kTemplateThumb);
        Wybor->appendItem(thumb, path);
    }
    // With no templates nothing is selected, and loadTemplate then reports that the format has no
    // templates.
    if (Wybor->count() > 0)
        Wybor->select(0);
    Wybor->scrollToTop();
}

void TFKal::templateFailed(const QString& message)
{
    // Stored before the redraw and the message, so refused() repeats it on every add, move or
    // "dalej" until a template loads.
    templateProblem_ = message;
    Image->redraw();
    zk::ShowMessage(message);
}

void TFKal::WyborClick()
{
    // A click during activation or saving is ignored, not queued.
    if (busy_)
        return;
    busy_ = true;
    loadTemplate();
    busy_ = false;
}

void TFKal::loadTemplate()
{
    // Runs only once FormActivate has made the three layers and an order is set.
    if (Image->layerCount() < 3 || !order_)
        return;
    zk::guarded("FKal.loadTemplate", [this] {
        // All layers and MaskBuffer are emptied first, so a failure shows an empty composition and
        // never the previous template with a new name.
        templateProblem_.clear();
        // Whatever was composed on the last template goes.
        KalCompositionView::Layer& background = Image->layer(0);
        KalCompositionView::Layer& photo = Image->layer(1);
        KalCompositionView::Layer& templ = Image->layer(2);
        background.image = QImage();
        photo.image = QImage();
        photo.position = QPoint(0, 0);
        templ.image = QImage();
        templ.alpha = QImage();
        MaskBuffer = QImage();

        const QString format = order_->formatName();
        const std::optional<QString> folder = TemplateFolder(order_->programFolder(), CardsMode, format);
        if (!folder)
            return templateFailed(text("Nieprawidłowa nazwa formatu: ") + format + ".");
        const int selected = Wybor->selectedIndex();
        if (selected < 0)
            return templateFailed(text("Brak wzorów dla formatu ") + format + ".");
        const QString name = TemplateName(Wybor->fileName(selected));
        // The name is checked before it is used to build file names.
        if (!SafeTemplatePart(name))
            return templateFailed(text("Nieprawidłowa nazwa wzoru: ") + name + ".");

        // Files are found regardless of case, as the old platform found them.
        const QStringList files = filesIn(*folder);
        // Returns a null image when no file matches regardless of case, when it does not decode,
        // or when it decodes damaged. Each null case gets its own message below.
        auto load = [&](const QString& wanted) -> QImage {
            const std::optional<QString> file = FindFileNoCase(files, wanted);
            if (!file)
                return {};
            const auto decoded = zk::loadImage(*folder + "/" + *file);
            return decoded && !decoded->damaged ? decoded->image : QImage();
        };
        const QImage picture = load(TemplatePictureName(name));
        if (picture.isNull())
            return templateFailed(text("Nie można wczytać wzoru ") + name + ".");
        // The bar shows 50 after the picture and 100 after the mask; IOProgress then sets 100 back
        // to 0.
        IOProgress(50);
        const QImage mask = load(TemplateMaskName(name));
        if (mask.isNull())
            return templateFailed(text("Nie można wczytać maski wzoru ") + name + ".");
        IOProgress(100);

        // MaskAlpha gets the picture's size, so the template's opacity is made at the template's
        // size.
        MaskBuffer = mask.convertToFormat(QImage::Format_Grayscale8);
        templ.image = picture.convertToFormat(QImage::Format_RGB888);
        templ.alpha = MaskAlpha(MaskBuffer, picture.size());
        // The background is white Grayscale8 at the template's size.
        QImage white(picture.size(), QImage::Format_Grayscale8);
        white.fill(255);
        background.image = white;
        Image->redraw();
    });
}

void TFKal::loadPhoto()
{
    // Obraz is emptied first, so a photo that fails to load leaves it empty, and photoMissing
    // catches that.
    Obraz->clear();
    const QString file = order_ ? order_->photoFile() : QString();
    if (file.isEmpty()) {
        qWarning("FKal: no photo selected");
        return;
    }
    // A damaged file is rejected here, not shown half-decoded.
    const auto decoded = zk::loadIntactImage(file);
    if (!decoded) {
        zk::ShowMessage(text(kBadPhoto));
        return;
    }
    Obraz->setPhoto(decoded->image.convertToFormat(QImage::Format_RGB888));
    IOProgress(100);
}

void TFKal::IOProgress(int percent)
{
    // processEvents repaints the bar during the synchronous loads. Values above 97 reset it: 100
    // flashes once and then clears, while 50 stays until the next call.
    BarMulti->setValue(percent);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (BarMulti->value() > 97)
        BarMulti->setValue(0);
}

// --- the photo in the composition ------------------------------------------------

bool TFKal::refused()
{
    // Refuses silently while busy or while fewer than three layers exist. It refuses after
    // repeating the stored message while a template failed.
    if (busy_)
        return true;
    if (!templateProblem_.isEmpty()) {
        zk::ShowMessage(templateProblem_);
        return true;
    }
    return Image->layerCount() < 3;
}

bool TFKal::photoMissing()
{
    // Picks the message by cause: a photo file named but not decoded gives kBadPhoto; no file
    // named gives kNoPhoto.
    if (!Obraz->isEmpty())
        return false;
    // No selected photo, or one that could not be read: a page without it
    // would go to the lab empty.
    const bool selected = order_ && !order_->photoFile().isEmpty();
    zk::ShowMessage(text(selected ? kBadPhoto : kNoPhoto));
    return true;
}

void TFKal::DodajBtnClick()
{
    if (refused() || photoMissing())
        return;
    // The selection is clipped to the photo. A selection of (-10, 0, 100×50) on an 80×40 photo
    // gives (0, 0, 80×40); one fully outside gives nothing.
    const QRect part = Obraz->selection().intersected(Obraz->photo().rect());
    if (part.isEmpty())
        return;
    // Replaces the photo layer's image but keeps its position, so the copy lands where the last
    // one was moved to.
    Image->layer(1).image = Obraz->photo().copy(part);
    Image->redraw();
}

void TFKal::step(int action)
{
    // Steps 0–3 move the photo and steps 4 and 5 scroll the template list. Step 4 only runs while
    // the value is above 0, and QScrollBar clamps it, so 2 − 4 becomes 0; step 5 relies on the
    // same clamp at the top.
    if (action >= 4) {
        QScrollBar* bar = Wybor->verticalScrollBar();
        if (action == 4 && bar->value() > 0)
            bar->setValue(bar->value() - geometry::kScrollStep);
        else if (action == 5)
            bar->setValue(bar->value() + geometry::kScrollStep);
        return;
    }
    if (Image->layerCount() < 2)
        return;
    // MovedPhoto decides the distance. Clamping maps any step below 0 to up.
    static constexpr PhotoMove moves[] = {PhotoMove::Up, PhotoMove::Down, PhotoMove::Right, PhotoMove::Left};
    QPoint& at = Image->layer(1).position;
    at = MovedPhoto(at, moves[std::clamp(action, 0, 3)]);
    Image->redraw();
}

void TFKal::startRepeat(int action)
{
    RepeatAction = action;
    // The first repeated step comes one interval after the press; the button's click gives the
    // single step.
    Timer1->start();
}

void TFKal::stopRepeat()
{
    Timer1->stop();
}

void TFKal::Timer1Timer()
{
    // A failing step is passed over.
    zk::guarded("FKal.Timer1Timer", [this] { step(RepeatAction); });
}

void TFKal::EZButton1MouseDown()
{
    startRepeat(4);
}
void TFKal::EZButton2MouseDown()
{
    startRepeat(5);
}
void TFKal::EZButton1MouseUp()
{
    stopRepeat();
}
void TFKal::EZButton2MouseUp()
{
    stopRepeat();
}
void TFKal::BSMorphButton24MouseDown()
{
    startRepeat(0);
}
void TFKal::BSMorphButton25MouseDown()
{
    startRepeat(1);
}
void TFKal::BSMorphButton26MouseDown()
{
    startRepeat(2);
}
void TFKal::BSMorphButton27MouseDown()
{
    startRepeat(3);
}
void TFKal::BSMorphButton24MouseUp()
{
    stopRepeat();
}
void TFKal::BSMorphButton25MouseUp()
{
    stopRepeat();
}
void TFKal::BSMorphButton26MouseUp()
{
    stopRepeat();
}
void TFKal::BSMorphButton27MouseUp()
{
    stopRepeat();
}
void TFKal::BSMorphButton24Click()
{
    zk::guarded("FKal.up", [this] { step(0); });
}
void TFKal::BSMorphButton25Click()
{
    zk::guarded("FKal.down", [this] { step(1); });
}
void TFKal::BSMorphButton26Click()
{
    zk::guarded("FKal.right", [this] { step(2); });
}
void TFKal::BSMorphButton27Click()
{
    zk::guarded("FKal.left", [this] { step(3); });
}

void TFKal::BSMorphButton28Click()
{
    if (busy_ || Image->layerCount() < 2)
        return;
    QImage& photo = Image->layer(1).image;
    // ShrunkPhotoSize gives nothing when no smaller size is allowed. Scaling is applied to the
    // current layer image, so shrinking and then growing does not restore detail; "dodaj" copies
    // it fresh.
    if (const std::optional<QSize> size = ShrunkPhotoSize(photo.size())) {
        photo = ScaledNearest(photo, *size);
        Image->redraw();
    }
}

void TFKal::BSMorphButton29Click()
{
    if (busy_ || Image->layerCount() < 2)
        return;
    QImage& photo = Image->layer(1).image;
    // GrownPhotoSize likewise gives nothing past its limit, and the image is rescaled from its
    // current pixels.
    if (const std::optional<QSize> size = GrownPhotoSize(photo.size())) {
        photo = ScaledNearest(photo, *size);
        Image->redraw();
    }
}

void TFKal::BSMorphButton30Click()
{
    // A null photo layer is left as it is. The turn keeps the layer's position.
    if (busy_ || Image->layerCount() < 2 || Image->layer(1).image.isNull())
        return;
    Image->layer(1).image = QuarterTurn(Image->layer(1).image);
    Image->redraw();
}

// --- saving, cancelling, closing -------------------------------------------------

bool TFKal::saveComposition()
{
    // The steps run in order: check the photo name, make Temp, take a free name, merge, save the
    // JPEG, then point the order at it. Each failure shows a message and returns false.
    const QString photo = order_ ? order_->photoFile() : QString();
    if (photo.isEmpty()) {
        zk::ShowMessage(text(kNoPhoto));
        return false;
    }
    auto failed = [] {
        zk::ShowMessage(text(kSaveFailed));
        return false;
    };
    const QString tempDir = order_->programFolder() + "/Temp";
    if (!QDir().mkpath(tempDir) || !QFileInfo(tempDir).isDir())
        return failed();
    // ComposedFileName is given the names already taken in Temp, and gives nothing when it finds
    // no free one.
    const std::optional<QString> path = ComposedFileName(tempDir, photo, zk::TakenNames(tempDir));
    if (!path)
        return failed();

    const QImage merged = Image->merged();
    if (merged.isNull())
        return failed();
    if (!zk::saveJpeg(merged, 97, *path)) {
        // The name was free: whatever lies there now is the failed attempt's.
        QFile::remove(*path);
        return failed();
    }
    // The order gets the path, the bare file name, a caption built from the mode, format and
    // surface index, and the merged size.
    const ComposedPhoto composed{*path, QFileInfo(*path).fileName(),
                                 ComposedCaption(CardsMode, order_->formatName(), order_->surfaceIndex()),
                                 merged.size()};
    // When the order refuses the new photo, the saved file is removed so no orphan stays in Temp.
    if (!order_->repointPhoto(composed)) {
        QFile::remove(*path);
        zk::ShowMessage(text(kNoPhoto));
        return false;
    }
    return true;
}

void TFKal::DalejBtnClick()
{
    if (refused() || photoMissing())
        return;
    busy_ = true;
    FileLab->setText(text(kSaving));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Painting is suspended during the merge and save, and set back below whatever the outcome.
    Image->setPaintingSuspended(true);
    bool saved = false;
    // guarded returning false means the save threw; saved then stays false and the failure is
    // reported here.
    if (!zk::guarded("FKal.DalejBtnClick", [this, &saved] { saved = saveComposition(); }))
        zk::ShowMessage(text(kSaveFailed));
    FileLab->setText(QString());
    Image->setPaintingSuspended(false);
    busy_ = false;
    if (!saved)
        return; // the customer may try again or cancel
    // Only a finished save clears the photo, sets mrOk and closes; otherwise the window stays
    // open.
    Obraz->clear();
    setModalResult(zk::mrOk);
    close();
}

void TFKal::BSMorphButton9Click()
{
    if (busy_)
        return;
    // The photo and template layers go, leaving the background alone. Closing without setting a
    // modal result reports no composition.
    Image->removeLayer(2);
    Image->removeLayer(1);
    close();
}

void TFKal::FormClose(zk::CloseAction&)
{
    // Stopping Timer1 keeps a held arrow from stepping after the window closes. Clearing Image
    // makes FormActivate build the layers anew.
    stopRepeat();
    Image->clear();
}

void TFKal::InfoBtnClick()
{
    // The help button opens the lab's composer help page.
    zk::OpenUrl(LabPageUrl(LabPage::ComposerHelp, true));
}

// Stays null until an instance is assigned.
TFKal* FKal = nullptr;
