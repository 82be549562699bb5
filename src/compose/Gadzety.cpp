/*
 * Lets a photo be placed under a gadget design, adjusted, and turned into priced products for an
 * order. GadgetView stacks three layers: the design at index 0, the movable photo at 1, and the
 * design again at 2 with an alpha taken from its mask. It paints them scaled to fit, so the photo
 * shows only where the top layer is transparent. TFGadzety fills categories and designs from a
 * catalogue folder and loads the photo selected in the externally supplied Multi list into layer
 * 1. Zoom, the quarter turn, the arrow buttons and dragging then change that photo. Confirming
 * saves the composed picture as a JPEG in Temp/ and adds it, with a TOpis payload, to Zrobione,
 * where copies and price are set; "dalej" hands the products to the order road.
 */
#include "compose/Gadzety.h"
#include "compose/Edycja.h"

#include "compose/rules/ComposeImage.h"
#include "compose/rules/ComposeTemplates.h"
#include "order/rules/Opis.h"
#include "order/rules/Order.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/image/Resample.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Wcbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

namespace geometry {
constexpr QSize kWindow{1100, 760};
constexpr QSize kThumb{170, 140};
constexpr int kCategoryHeight = 35;
constexpr int kCategoryWidth = 150;
constexpr int kListArea = 200;
constexpr QSize kArrow{35, 35};
constexpr QSize kTool{76, 50};
constexpr QSize kSmall{16, 16};
// X offsets of Minus, Kopie and Plus inside one thumbnail cell; ZrobioneClick adds the cell's left
// edge, so for item 2 Minus lands at 170 × 2 + 2 = 342.
constexpr int kMinusAt = 2;
constexpr int kKopieAt = 63;
constexpr int kPlusAt = 152;
// Interval of Timer1: while an arrow is held the photo moves once every 50 ms, by a step MoveStep
// draws from the tick count.
constexpr int kRepeatMs = 50;
// JPEG quality passed to zk::saveJpeg for each composed product.
constexpr int kProductQuality = 97;
} // namespace geometry

// Every colour below goes through zk::fromBgr before it is used.
constexpr unsigned kWindowColour = 0xD1D3D4;
constexpr unsigned kGradientEnd = 0x808080;
constexpr unsigned kThumbColour = 0xE1E3E4;
constexpr unsigned kSelectionColour = 0xB1B3B4;
constexpr unsigned kListAreaColour = 0xC0DCC0; // the system's money green
constexpr unsigned kListColour = 0xB4B4B4;     // the system's active-border grey
constexpr unsigned kArrowColour = 0x800000;    // navy

// ZrobioneClick reads the count back with mid(7), so this prefix must stay exactly seven
// characters long.
const char* const kCopiesPrefix = "Ilość: ";
const char* const kPricePrefix = "Cena: ";
const char* const kNoDesign = "Proszę wybrać wzór.";
const char* const kBadPhoto = "Nieprawidłowy plik.";
const char* const kBadDesign = "Nieprawidłowy wzór.";
const char* const kPhotoTooLarge = "Zdjęcie jest zbyt duże dla tego wzoru.";
const char* const kSaveFailed = "Nie udało się zachować obrazka.";

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QChar decimalPoint()
{
    const QString point = QLocale().decimalPoint();
    // Uses the first character of the current locale's decimal point, with a comma when the locale
    // gives none; prices are both formatted and parsed with it.
    return point.isEmpty() ? QLatin1Char(',') : point.front();
}

// The integer of a text, or `def` when it is none.
int integerOr(const QString& s, int def)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 12 " gives 12. Empty text, letters, or a number beyond
    // int's range all fail toInt and give `def`.
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : def;
}

// The picture as the file holds it, turned upright by a JPEG's EXIF
// orientation, read no smaller than `fitBox` (the upright photo's box).
std::optional<QImage> readUpright(const QString& path, QSize fitBox)
{
    QImageReader reader(path);
    const QImageIOHandler::Transformations t = reader.transformation();
    // The Rotate90 bit marks a stored image lying on its side, so the loader gets the box turned
    // too. A 400×300 upright box is asked for as 300×400.
    const bool turned = t & QImageIOHandler::TransformationRotate90;
    const auto decoded = zk::loadIntactImage(path, turned ? fitBox.transposed() : fitBox);
    if (!decoded || decoded->image.isNull())
        return std::nullopt;
    QImage img = decoded->image;
    if (t == QImageIOHandler::TransformationNone)
        return img;
    // Rotate270 is Qt's Rotate90 with both mirror bits set, so it is caught here as a plain turn
    // before the general mirror-then-turn path.
    if (t == QImageIOHandler::TransformationRotate270)
        return img.transformed(QTransform().rotate(270));
    // Mirror flips horizontally and Flip vertically. Rotate180, which is both bits, becomes a
    // two-way mirror; MirrorAndRotate90 is mirrored here and turned below.
    img = img.mirrored(t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    if (turned)
        img = img.transformed(QTransform().rotate(90));
    return img;
}

// Draws each category row through the window's KategorieDrawItem, which paints only the row's
// picture, at a fixed height of 35 pixels.
class CategoryDelegate : public QStyledItemDelegate {
public:
    explicit CategoryDelegate(TFGadzety* w) : QStyledItemDelegate(w), w_(w) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        w_->KategorieDrawItem(*p, i.row(), o.rect, o.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override
    {
        return {o.rect.width(), geometry::kCategoryHeight};
    }

private:
    TFGadzety* w_;
};

zk::ThumbList* thumbList(QWidget* parent, const char* name)
{
    // Builds a single-row, horizontally scrolling list of 170×140 cells with no gaps, fill-style
    // selection and keyboard selection off; Wzory and Zrobione both come from here.
    auto* list = new zk::ThumbList(parent);
    list->setObjectName(name);
    list->setThumbSize(geometry::kThumb);
    list->setSingleRow(true);
    list->setHorizontalGap(0);
    list->setVerticalGap(0);
    list->setViewBackground(zk::fromBgr(kListColour));
    list->setThumbBackground(zk::fromBgr(kThumbColour));
    list->setSelectionColor(zk::fromBgr(kSelectionColour));
    list->setSelectionStyle(zk::ThumbList::SelectionStyle::Fill);
    list->setKeyboardSelection(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

} // namespace

// --- the layered view -----------------------------------------------------------------

GadgetView::GadgetView(QWidget* parent) : QWidget(parent)
{
    // Only layer 1 is checked for a lock when a drag starts; clearLayers keeps these flags.
    layers_[0].locked = true;
    layers_[2].locked = true;
}

void GadgetView::clearLayers()
{
    for (Layer& l : layers_)
        l = Layer{QImage(), QImage(), QPoint(), l.locked};
    redraw();
}

void GadgetView::redraw()
{
    const Layer& top = layers_[2];
    // The design with its opacity is made again only when it changed: a
    // move or a zoom changes the photo alone.
    const std::pair<qint64, qint64> key{top.image.cacheKey(), top.alpha.cacheKey()};
    if (key != designKey_) {
        designKey_ = key;
        makeDesignOnTop();
    }
    update();
}

void GadgetView::makeDesignOnTop()
{
    const Layer& top = layers_[2];
    if (top.image.isNull()) {
        designOnTop_ = QImage();
    } else {
        // The design's own pixels are converted to ARGB32 so the mask can become their alpha.
        designOnTop_ = top.image.convertToFormat(QImage::Format_ARGB32);
        // A mask of another size is ignored, and the design keeps whatever alpha its file had.
        if (!top.alpha.isNull() && top.alpha.size() == top.image.size())
            designOnTop_.setAlphaChannel(top.alpha);
    }
}

double GadgetView::scale() const
{
    // Returns the factor that fits the design into the view. A 2000×1000 design in a 1000×760 view
    // gives min(0.5, 0.76) = 0.5; with no design it returns 1.0.
    const QSize s = layers_[0].image.size();
    if (s.isEmpty())
        return 1.0;
    return std::min(double(width()) / s.width(), double(height()) / s.height());
}

QRect GadgetView::designRect() const
{
    const QSize s = layers_[0].image.size();
    if (s.isEmpty())
        return {};
    const double k = scale();
    // Each side is kept at least one pixel. In the example above the shown size is 1000×500,
    // centred at (0, 130).
    const QSize shown(std::max(1, int(s.width() * k)), std::max(1, int(s.height() * k)));
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void GadgetView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, zk::fromBgr(kWindowColour));
    g.setColorAt(1, zk::fromBgr(kGradientEnd));
    // The gradient fills the whole view, so the bands around the design are painted even with no
    // design loaded.
    p.fillRect(rect(), g);
    const QRect r = designRect();
    if (r.isEmpty())
        return;
    const double k = scale();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // After the translate and scale, drawing is in design pixels, so a layer's position is its
    // offset on the design. The clip hides any part of the photo pushed beyond the design's edge.
    p.setClipRect(r);
    p.translate(r.topLeft());
    p.scale(k, k);
    p.drawImage(QPoint(0, 0), layers_[0].image);
    if (!layers_[1].image.isNull())
        p.drawImage(layers_[1].position, layers_[1].image);
    if (!designOnTop_.isNull())
        p.drawImage(QPoint(0, 0), designOnTop_);
}

void GadgetView::mousePressEvent(QMouseEvent* event)
{
    const Layer& photo = layers_[1];
    if (event->button() != Qt::LeftButton || photo.locked || photo.image.isNull())
        return;
    const QRect r = designRect();
    if (r.isEmpty())
        return;
    const double k = scale();
    // Converts the press to design pixels. With the design at (0, 130) and scale 0.5, a press at
    // (100, 230) becomes (200, 200).
    const QPointF at = (event->position() - QPointF(r.topLeft())) / k;
    // A drag starts only on the photo itself; a press on the bare design does nothing.
    if (!QRectF(photo.position, photo.image.size()).contains(at))
        return;
    dragging_ = true;
    dragFrom_ = event->position().toPoint();
    // The press point and starting offset are kept so each move is measured from the press, and
    // rounding never builds up over many moves.
    positionFrom_ = photo.position;
}

void GadgetView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const double k = scale();
    if (!(k > 0))
        return;
    // Rounded in 64 bits after a clamp: a tiny scale makes a huge delta.
    const double limit = 4.0 * kMaxPhotoOffset;
    // The widget-pixel distance is divided by the scale to give design pixels. At scale 0.5,
    // dragging 10 pixels moves the photo 20.
    const QPointF delta = QPointF(event->position().toPoint() - dragFrom_) / k;
    layers_[1].position = MovedOffset(positionFrom_, std::llround(std::clamp(delta.x(), -limit, limit)),
                                      std::llround(std::clamp(delta.y(), -limit, limit)));
    update();
    // Reports every drag step to listeners. The arrow-button path in Timer1Timer repaints without
    // emitting this.
    emit layerMoved();
}

void GadgetView::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

void GadgetView::mouseDoubleClickEvent(QMouseEvent*)
{
    // Ends any drag first, so the second press of the double click cannot leave one running.
    // doubleClicked is connected to IMGDblClick, which opens the editor.
    dragging_ = false;
    emit doubleClicked();
}

// --- the window ----------------------------------------------------------------------

TFGadzety::TFGadzety(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FGadzety");
    setWindowTitle(text("Gadżety"));
    resize(geometry::kWindow);
    fillWith(this, kWindowColour);

    // A repeating timer, started by startMove and stopped by the arrows' release and leave
    // handlers; each timeout runs Timer1Timer.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(geometry::kRepeatMs);
    connect(Timer1, &QTimer::timeout, this, &TFGadzety::Timer1Timer);

    buildLayout();
    centerOnScreen();
}

TFGadzety::~TFGadzety() = default;

void TFGadzety::setRoad(std::unique_ptr<GadgetOrderRoad> road)
{
    // Takes ownership of the order road. Without one, DalejBtnClick only warns and
    // editorServiceKind returns 0.
    road_ = std::move(road);
}

void TFGadzety::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(6);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);

    // The categories, with "MOTYWY" written down beside them.
    auto* motifs = new QLabel(QStringLiteral("M\nO\nT\nY\nW\nY"), this);
    motifs->setObjectName("Label1");
    motifs->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    top->addWidget(motifs);
    Kategorie = new QListWidget(this);
    Kategorie->setObjectName("Kategorie");
    Kategorie->setFrameShape(QFrame::NoFrame);
    Kategorie->setUniformItemSizes(true);
    Kategorie->setItemDelegate(new CategoryDelegate(this));
    Kategorie->setFixedWidth(geometry::kCategoryWidth);
    {
        QPalette pal = Kategorie->palette();
        pal.setColor(QPalette::Base, zk::fromBgr(kWindowColour));
        Kategorie->setPalette(pal);
    }
    top->addWidget(Kategorie);

    IMG = new GadgetView(this);
    IMG->setObjectName("IMG");
    top->addWidget(IMG, 1);

    // The tools: the move cross, zoom, the turn, the editor, text, "zatwierdź".
    auto* tools = new QVBoxLayout;
    auto* cross = new QGridLayout;
    cross->setSpacing(2);
    WCButton8 = arrowButton(this, "WCButton8", Qt::LeftArrow, geometry::kArrow, zk::fromBgr(kArrowColour));
    WCButton9 = arrowButton(this, "WCButton9", Qt::RightArrow, geometry::kArrow, zk::fromBgr(kArrowColour));
    WCButton10 = arrowButton(this, "WCButton10", Qt::UpArrow, geometry::kArrow, zk::fromBgr(kArrowColour));
    WCButton7 = arrowButton(this, "WCButton7", Qt::DownArrow, geometry::kArrow, zk::fromBgr(kArrowColour));
    cross->addWidget(WCButton10, 0, 1);
    cross->addWidget(WCButton8, 1, 0);
    cross->addWidget(WCButton9, 1, 2);
    cross->addWidget(WCButton7, 2, 1);
    tools->addLayout(cross);
    tools->addWidget(new QLabel(QStringLiteral("zoom"), this));
    Zoom = new QScrollBar(Qt::Horizontal, this);
    Zoom->setObjectName("Zoom");
    Zoom->setRange(kZoomMin, kZoomMax);
    // With a page step of 0, a click on the bar's trough moves it by single steps only.
    Zoom->setPageStep(0);
    tools->addWidget(Zoom);
    Rotate = new QScrollBar(Qt::Horizontal, this);
    Rotate->setObjectName("Rotate");
    Rotate->setRange(-90, 90);
    // The free-angle bar is built but kept disabled and hidden, and no handler is connected to it.
    Rotate->setEnabled(false);
    Rotate->hide();
    ObrotO90 = pictureButton(this, "ObrotO90", FaceSpec{text("obrót o 90"), Glyph::None, geometry::kTool});
    EdycjaBtn = pictureButton(this, "EdycjaBtn", FaceSpec{"edycja", Glyph::Edit, geometry::kTool});
    WCButton1 = pictureButton(this, "WCButton1", FaceSpec{"tekst", Glyph::None, geometry::kTool});
    ZatwierdzBtn = pictureButton(this, "ZatwierdzBtn", FaceSpec{text("zatwierdź"), Glyph::Check, geometry::kTool});
    for (QWidget* w : {static_cast<QWidget*>(ObrotO90), static_cast<QWidget*>(EdycjaBtn),
                       static_cast<QWidget*>(WCButton1), static_cast<QWidget*>(ZatwierdzBtn)})
        tools->addWidget(w, 0, Qt::AlignHCenter);
    tools->addStretch(1);
    top->addLayout(tools);

    // The list area and its switches, "dalej", "wróć" and the progress bar.
    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    Panel3 = new QWidget(this);
    Panel3->setObjectName("Panel3");
    fillWith(Panel3, kListAreaColour);
    Panel3->setFixedHeight(geometry::kListArea);
    // Panel3 is a plain widget without a layout, so its resizes are watched here to stretch the
    // stacked lists over it.
    Panel3->installEventFilter(this);
    bottom->addWidget(Panel3, 1);
    Wzory = thumbList(Panel3, "Wzory");
    Zrobione = thumbList(Panel3, "Zrobione");
    Zrobione->hide();
    // Minus, Plus and Kopie are children of Zrobione, so ZrobioneClick positions them in the
    // list's own coordinates.
    Minus = pictureButton(Zrobione, "Minus", FaceSpec{QString(), Glyph::Minus, geometry::kSmall});
    Plus = pictureButton(Zrobione, "Plus", FaceSpec{QString(), Glyph::Plus, geometry::kSmall});
    Kopie = new QLineEdit(QStringLiteral("1"), Zrobione);
    Kopie->setObjectName("Kopie");
    Kopie->hide();
    Minus->hide();
    Plus->hide();

    auto* side = new QVBoxLayout;
    WidacMotywy = pictureButton(this, "WidacMotywy", FaceSpec{"motywy", Glyph::None, geometry::kTool});
    WidacZdjecia = pictureButton(this, "WidacZdjecia", FaceSpec{text("zdjęcia"), Glyph::None, geometry::kTool});
    WidacZrobione = pictureButton(this, "WidacZrobione", FaceSpec{"wykonane", Glyph::None, geometry::kTool});
    side->addWidget(WidacMotywy);
    side->addWidget(WidacZdjecia);
    side->addWidget(WidacZrobione);
    bottom->addLayout(side);
    auto* remove = new QVBoxLayout;
    UsunBtn = pictureButton(this, "UsunBtn", FaceSpec{QString(), Glyph::Cross, {50, 50}});
    Label15 = new QLabel(text("usuń"), this);
    Label15->setObjectName("Label15");
    UsunBtn->hide();
    Label15->hide();
    remove->addWidget(UsunBtn);
    remove->addWidget(Label15, 0, Qt::AlignHCenter);
    remove->addStretch(1);
    bottom->addLayout(remove);
    auto* go = new QVBoxLayout;
    DalejBtn = pictureButton(this, "DalejBtn", "dalej");
    WrocBtn = pictureButton(this, "WrocBtn", text("wróć"));
    go->addWidget(DalejBtn);
    go->addWidget(WrocBtn);
    go->addStretch(1);
    bottom->addLayout(go);

    BarMulti = new QProgressBar(this);
    BarMulti->setObjectName("BarMulti");
    BarMulti->setRange(0, 100);
    BarMulti->setValue(0);
    BarMulti->setTextVisible(false);
    BarMulti->setFixedHeight(10);
    root->addWidget(BarMulti);

    connect(Kategorie, &QListWidget::itemClicked, this, [this] { KategorieClick(); });
    connect(Wzory, &zk::ThumbList::imageClick, this, [this](int) { WzoryClick(); });
    connect(Zrobione, &zk::ThumbList::imageClick, this, [this](int) { ZrobioneClick(); });
    connect(Minus, &TWCButton::OnClick, this, &TFGadzety::MinusClick);
    connect(Plus, &TWCButton::OnClick, this, &TFGadzety::PlusClick);
    connect(Kopie, &QLineEdit::textChanged, this, &TFGadzety::KopieChange);
    connect(WidacMotywy, &TWCButton::OnClick, this, &TFGadzety::WidacMotywyClick);
    connect(WidacZdjecia, &TWCButton::OnClick, this, &TFGadzety::WidacZdjeciaClick);
    connect(WidacZrobione, &TWCButton::OnClick, this, &TFGadzety::WidacZrobioneClick);
    connect(UsunBtn, &TWCButton::OnClick, this, &TFGadzety::UsunBtnClick);
    connect(IMG, &GadgetView::doubleClicked, this, &TFGadzety::IMGDblClick);
    connect(Zoom, &QScrollBar::valueChanged, this, &TFGadzety::ZoomChange);
    connect(WCButton8, &TWCButton::OnMouseDown, this, &TFGadzety::WCButton8MouseDown);
    connect(WCButton9, &TWCButton::OnMouseDown, this, &TFGadzety::WCButton9MouseDown);
    connect(WCButton10, &TWCButton::OnMouseDown, this, &TFGadzety::WCButton10MouseDown);
    connect(WCButton7, &TWCButton::OnMouseDown, this, &TFGadzety::WCButton7MouseDown);
    // All four arrows share one release handler and one leave handler, and both stop the repeat.
    // Leaving a held button therefore stops the move too.
    for (TWCButton* b : {WCButton8, WCButton9, WCButton10, WCButton7}) {
        connect(b, &TWCButton::OnMouseUp, this, &TFGadzety::WCButton8MouseUp);
        connect(b, &TWCButton::OnMouseLeave, this, &TFGadzety::WCButton8MouseLeave);
    }
    connect(ObrotO90, &TWCButton::OnClick, this, &TFGadzety::ObrotBtnClick);
    connect(EdycjaBtn, &TWCButton::OnClick, this, &TFGadzety::EdycjaBtnClick);
    connect(WCButton1, &TWCButton::OnClick, this, &TFGadzety::WCButton1Click);
    connect(ZatwierdzBtn, &TWCButton::OnClick, this, &TFGadzety::ZatwierdzBtnClick);
    connect(DalejBtn, &TWCButton::OnClick, this, &TFGadzety::DalejBtnClick);
    connect(WrocBtn, &TWCButton::OnClick, this, &TFGadzety::WrocBtnClick);
}

void TFGadzety::resizeEvent(QResizeEvent* event)
{
    zk::Form::resizeEvent(event);
    layoutLists();
}

bool TFGadzety::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel3 && event->type() == QEvent::Resize)
        layoutLists();
    return zk::Form::eventFilter(watched, event);
}

// The three lists lie on one another over the whole list area.
void TFGadzety::layoutLists()
{
    const QRect r = Panel3->rect();
    // Every ThumbList directly under Panel3 gets the same rectangle. Which one is seen is decided
    // by show, hide and raise in the Widac* handlers.
    for (QWidget* w : Panel3->findChildren<zk::ThumbList*>(Qt::FindDirectChildrenOnly))
        w->setGeometry(r);
}

// --- the catalogue ---------------------------------------------------------------------

void TFGadzety::LoadCatalogue(const QString& folder)
{
    // Set before reading, so FormShow reads the folder only on the first show.
    catalogueLoaded_ = true;
    GadgetCatalogue c = ReadGadgetCatalogue(folder);
    Wzory->clear();
    DesignList = std::move(c.designs);
    Kategorie->clear();
    categories_.clear();
    // categories_ is filled in step with Kategorie's rows, so row n is drawn from categories_[n].
    // A picture that fails to load stays null and draws nothing.
    for (const GadgetCategoryEntry& e : c.categories) {
        GadgetCategory cat;
        if (const auto img = zk::loadImage(e.normalPicture))
            cat.NormalPicture = img->image;
        if (const auto img = zk::loadImage(e.selectedPicture))
            cat.SelectedPicture = img->image;
        categories_.push_back(std::move(cat));
        Kategorie->addItem(e.name);
    }
}

const GadgetDesign* TFGadzety::selectedDesign() const
{
    const int i = Wzory->selectedIndex();
    if (i < 0)
        return nullptr;
    // The tag holds an index into DesignList. A tag out of range, or no selection, gives null.
    const int d = Wzory->tag(i);
    return d >= 0 && d < int(DesignList.size()) ? &DesignList[size_t(d)] : nullptr;
}

// --- showing and closing -----------------------------------------------------------

void TFGadzety::FormShow()
{
    zk::guarded("FGadzety.FormShow", [this] {
        // Loads the catalogue on the first show only.
        if (!catalogueLoaded_)
            LoadCatalogue(zk::AppFile(kGadgetFolder));
        layoutLists();
        // KategorieClick returns at once unless DesignerReady is set, so the flag is raised just
        // before the call.
        DesignerReady = true;
        KategorieClick();
        Zrobione->clear();
        // The maximise is posted to the next pass of the event loop and skipped if the window has
        // already been hidden.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                setWindowState(windowState() | Qt::WindowMaximized);
        });
        if (Multi) {
            // Earlier bindings are dropped first, so showing the window again never runs
            // MultiClick twice for one click.
            unbindMulti();
            // A photo chosen with the keys is placed as a clicked one is.
            multiBindings_ = {
                connect(Multi, &zk::ThumbList::imageClick, this, [this](int) { MultiClick(); }),
                connect(Multi, &zk::ThumbList::keySelect, this, [this](int) { MultiClick(); }),
            };
        }
    });
}

void TFGadzety::FormClose(zk::CloseAction&)
{
    Timer1->stop();
    RepeatTicks = 0;
    // Leaves the shared photo list shown and the window's own lists hidden.
    WidacZdjeciaClick();
    // The list goes back to the main window, which binds its own handlers.
    unbindMulti();
}

void TFGadzety::unbindMulti()
{
    for (const QMetaObject::Connection& c : multiBindings_)
        disconnect(c);
    multiBindings_.clear();
}

void TFGadzety::WrocBtnClick()
{
    close();
}

// --- categories and designs ------------------------------------------------------------

void TFGadzety::KategorieClick()
{
    // KategorieClick clears this flag, and MultiClick or a failed design load raises it again;
    // while it is clear, another category click is ignored.
    if (!DesignerReady)
        return;
    DesignerReady = false;
    zk::guarded("FGadzety.KategorieClick", [this] {
        Wzory->clear();
        // With nothing chosen yet, the first category is taken, so the first show has a design.
        if (Kategorie->currentRow() < 0 && Kategorie->count() > 0)
            Kategorie->setCurrentRow(0);
        const int row = Kategorie->currentRow();
        if (row < 0)
            return;
        const QString name = Kategorie->item(row)->text();
        // Each design of the chosen group is added with its DesignList index as the tag. A
        // thumbnail that cannot be read is added as an empty picture.
        Wzory->lockUpdate();
        for (size_t d = 0; d < DesignList.size(); ++d) {
            if (DesignList[d].GroupName != name)
                continue;
            QImage thumb;
            if (const auto img = zk::loadImage(DesignList[d].ThumbFile, geometry::kThumb))
                thumb = zk::scaledToFit(img->image, geometry::kThumb);
            const int i = Wzory->appendItem(thumb, DesignList[d].ThumbFile);
            Wzory->setTag(i, int(d));
        }
        Wzory->unlockUpdate();
        if (Wzory->count() > 0)
            Wzory->select(0);
        // The first design is selected and loaded at once, then the design list is put in front.
        WzoryClick();
        IMG->redraw();
        WidacMotywyClick();
    });
}

void TFGadzety::KategorieDrawItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    // Rows without a matching entry in categories_ draw nothing, and no row text is ever drawn.
    if (index < 0 || index >= int(categories_.size()))
        return;
    const GadgetCategory& c = categories_[size_t(index)];
    const QImage& picture = selected ? c.SelectedPicture : c.NormalPicture;
    if (!picture.isNull())
        painter.drawImage(rect.topLeft(), picture);
}

void TFGadzety::WzoryClick()
{
    // Repaints are held off for the whole load, so the view never shows a new design with the old
    // photo.
    IMG->setUpdatesEnabled(false);
    zk::guarded("FGadzety.WzoryClick", [this] {
        const GadgetDesign* d = selectedDesign();
        if (!d) {
            IMG->clearLayers();
            return;
        }
        const auto design = zk::loadImage(d->DesignFile);
        const auto mask = zk::loadImage(d->MaskFile);
        // A design that fails UsableDesign, or a design or mask file that cannot be read, wipes
        // all the design state. Empty price texts then mark "no design" for makeProduct.
        if (!UsableDesign(*d) || !design || !mask || design->image.isNull()) {
            IMG->clearLayers();
            PhotoBuffer = QImage();
            DesignFormat.clear();
            DesignGroup.clear();
            DesignFirstPrice.clear();
            DesignNextPrice.clear();
            designAlpha_ = QImage();
            // No placement follows, so the categories are free again here.
            DesignerReady = true;
            zk::ShowMessage(text(kBadDesign));
            return;
        }
        IMG->layer(0).image = design->image;
        IMG->layer(2).image = design->image;
        // The mask becomes an alpha channel sized to the design, which makeDesignOnTop later puts
        // on layer 2.
        designAlpha_ = MaskAlpha(mask->image, design->image.size());
        IMG->layer(2).alpha = designAlpha_;
        DesignFormat = d->FormatName;
        DesignGroup = d->GroupName;
        // Prices are kept as locale-formatted text and parsed back with ParseCurrency in
        // makeProduct.
        DesignFirstPrice = CurrencyText(d->FirstPrice, decimalPoint());
        DesignNextPrice = CurrencyText(d->NextPrice, decimalPoint());
        IMG->redraw();
        // The photo is placed again for the new design.
        MultiClick();
    });
    IMG->setUpdatesEnabled(true);
}

// --- the photo ---------------------------------------------------------------------

void TFGadzety::MultiClick()
{
    IMG->setUpdatesEnabled(false);
    zk::guarded("FGadzety.MultiClick", [this] {
        // With no photo chosen, the first is taken.
        if (Multi && Multi->selectedIndex() < 0 && Multi->count() > 0)
            Multi->select(0);
        const GadgetDesign* d = selectedDesign();
        if (d && Multi && Multi->selectedIndex() >= 0 && !IMG->layer(0).image.isNull()) {
            GadgetView::Layer& photo = IMG->layer(1);
            // The photo starts at the offset the design defines.
            photo.position = QPoint(d->PhotoX, d->PhotoY);
            const QString file = Multi->fileName(Multi->selectedIndex());
            // The photo is read at no less than its placed size, then scaled
            // with the fast filter; a photo that cannot be read leaves the
            // layer empty rather than showing another photo.
            PhotoBuffer = QImage();
            photo.image = QImage();
            photoProblem_ = text(kBadPhoto);
            // The size is read from the file header, then turned like the picture if EXIF says it
            // lies on its side. PlacedSize scales it to the design's width against its RefWidth.
            const std::optional<QSize> full = zk::readImageSize(file);
            QImageReader reader(file);
            QSize upright = full.value_or(QSize());
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                upright.transpose();
            const std::optional<QSize> placed = PlacedSize(upright, IMG->layer(0).image.width(), d->RefWidth);
            // A readable photo that gets no placed size is too large for this design, so that
            // message replaces the unreadable-file one.
            if (full && !full->isEmpty() && !placed)
                photoProblem_ = text(kPhotoTooLarge);
            if (full && placed) {
                ProcProgress(0);
                if (const std::optional<QImage> img = readUpright(file, *placed)) {
                    // PhotoBuffer keeps the photo at its placed size; each later zoom is resampled
                    // from it.
                    PhotoBuffer = zk::resample(*img, *placed, zk::ResampleKernel::Linear);
                    photo.image = PhotoBuffer;
                    photoProblem_.clear();
                }
                ProcFinishWork();
            }
        }
        {
            // The bar is reset without calling ZoomChange, since the layer is already at zoom 0.
            const QSignalBlocker quiet(Zoom);
            Zoom->setValue(0);
        }
        zoomShown_ = 0;
        IMG->redraw();
    });
    IMG->setUpdatesEnabled(true);
    // Frees KategorieClick again, even when no photo was placed.
    DesignerReady = true;
}

void TFGadzety::photoLayerAt(QSize size)
{
    if (PhotoBuffer.isNull())
        return;
    ProcProgress(0);
    // Each zoom is resampled from PhotoBuffer, not from the current layer, so zooming back and
    // forth loses no detail; an unchanged size reuses the buffer.
    QImage scaled =
        size == PhotoBuffer.size() ? PhotoBuffer : zk::resample(PhotoBuffer, size, zk::ResampleKernel::Linear);
    ProcFinishWork();
    if (scaled.isNull())
        return;
    IMG->layer(1).image = scaled;
    IMG->redraw();
}

void TFGadzety::ZoomChange()
{
    // ProcProgress runs processEvents while resampling, so a zoom change reached during that work
    // is dropped rather than started inside it.
    if (!ProcIdle)
        return;
    zk::guarded("FGadzety.ZoomChange", [this] {
        if (PhotoBuffer.isNull())
            return;
        // The layer never grows past the placement's cap: the bar stops at
        // the largest position within it, and a step past it changes nothing.
        const int zoom = CappedZoom(PhotoBuffer.size(), Zoom->value());
        if (zoom != Zoom->value()) {
            const QSignalBlocker quiet(Zoom);
            Zoom->setValue(zoom);
            if (zoom == zoomShown_)
                return;
        }
        const std::optional<QSize> size = ZoomedSize(PhotoBuffer.size(), zoom);
        if (!size)
            return;
        zoomShown_ = zoom;
        photoLayerAt(*size);
    });
}

void TFGadzety::ObrotBtnClick()
{
    zk::guarded("FGadzety.ObrotBtnClick", [this] {
        QImage& photo = IMG->layer(1).image;
        if (photo.isNull())
            return;
        // Only the shown layer is turned; PhotoBuffer is left as it was.
        photo = QuarterTurn(photo);
        IMG->redraw();
    });
}

void TFGadzety::ProcProgress(int percent)
{
    // ProcIdle stays false until ProcFinishWork, which is what ZoomChange tests.
    ProcIdle = false;
    // Values of 97 and above show as an empty bar.
    BarMulti->setValue(percent >= 97 ? 0 : percent);
    // User input is left queued, so the bar repaints without clicks acting in the middle of the
    // work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFGadzety::ProcFinishWork()
{
    ProcIdle = true;
    BarMulti->setValue(0);
}

// --- the move cross ------------------------------------------------------------------

void TFGadzety::startMove(int direction)
{
    // Direction codes match Timer1Timer: 0 left, 1 right, 2 up, any other value down.
    MoveDirection = direction;
    // The tick count restarts so MoveStep starts again from its first step at each new press.
    RepeatTicks = 0;
    Timer1->start();
}

void TFGadzety::WCButton8MouseDown()
{
    startMove(0);
}

void TFGadzety::WCButton9MouseDown()
{
    startMove(1);
}

void TFGadzety::WCButton10MouseDown()
{
    startMove(2);
}

void TFGadzety::WCButton7MouseDown()
{
    startMove(3);
}

void TFGadzety::WCButton8MouseUp()
{
    Timer1->stop();
    RepeatTicks = 0;
}

void TFGadzety::WCButton8MouseLeave()
{
    WCButton8MouseUp();
}

void TFGadzety::Timer1Timer()
{
    ++RepeatTicks;
    // The step depends on how long the button has been held, as counted in RepeatTicks.
    const int step = MoveStep(RepeatTicks);
    QPoint& at = IMG->layer(1).position;
    switch (MoveDirection) {
    case 0:
        at = MovedOffset(at, -step, 0);
        break;
    case 1:
        at = MovedOffset(at, step, 0);
        break;
    case 2:
        at = MovedOffset(at, 0, -step);
        break;
    default:
        at = MovedOffset(at, 0, step);
        break;
    }
    // Only a repaint is needed: the design is unchanged, so redraw's cache check would do nothing.
    IMG->update();
}

// --- the editor --------------------------------------------------------------------

void TFGadzety::EdycjaBtnClick()
{
    zk::guarded("FGadzety.EdycjaBtnClick", [this] {
        // Does nothing until AttachEditor has set the opener.
        if (EditorOpener)
            EditorOpener();
    });
}

void TFGadzety::IMGDblClick()
{
    EdycjaBtnClick();
}

void TFGadzety::AttachEditor(TFEdit* editor)
{
    if (!editor)
        return;
    // Gives the editor a link back to this window.
    editor->Designer = this;
    // The QPointer makes the opener do nothing once the editor is deleted. It also needs a photo
    // list with at least one photo and selects the first when none is chosen.
    EditorOpener = [this, editor = QPointer<TFEdit>(editor)] {
        if (!editor || !Multi || Multi->count() == 0)
            return;
        if (Multi->selectedIndex() < 0)
            Multi->select(0);
        editor->FromDesigner = true;
        editor->ShowModal();
    };
}

int TFGadzety::editorServiceKind() const
{
    return road_ ? road_->serviceKind() : 0;
}

// --- products --------------------------------------------------------------------------

bool TFGadzety::makeProduct()
{
    // Multi must be set here; the only caller, ZatwierdzBtnClick, checks it and a selected photo
    // first.
    const int src = Multi->selectedIndex();
    // Checked in order: a design (price texts and top layer), then a placed photo, then prices
    // that parse. Each failure shows one message and adds nothing.
    if (DesignFirstPrice.isEmpty() || DesignNextPrice.isEmpty() || IMG->layer(2).image.isNull()) {
        zk::ShowMessage(text(kNoDesign));
        return false;
    }
    const GadgetView::Layer& photo = IMG->layer(1);
    if (photo.image.isNull()) {
        zk::ShowMessage(photoProblem_.isEmpty() ? text(kBadPhoto) : photoProblem_);
        return false;
    }
    const std::optional<zk::Currency> first = ParseCurrency(DesignFirstPrice);
    const std::optional<zk::Currency> next = ParseCurrency(DesignNextPrice);
    if (!first || !next) {
        zk::ShowMessage(text(kNoDesign));
        return false;
    }
    auto opis = std::make_unique<TOpis>();
    opis->SourceFile = Multi->fileName(src);
    opis->PosX = photo.position.x();
    opis->PosY = photo.position.y();
    opis->ZoomWidth = Zoom->value() * 10;
    opis->GroupName = DesignGroup;
    opis->FormatName = DesignFormat;
    // One copy costs the first price; KopieChange recomputes the price for other counts.
    opis->Price = *first;
    opis->FirstPrice = *first;
    opis->NextPrice = *next;

    // The product goes to the lab as its own JPEG in Temp/.
    ProductBuffer = ProductImage(IMG->layer(2).image, designAlpha_, photo.image, photo.position);
    const QString temp = zk::AppFile(QStringLiteral("Temp"));
    QDir().mkpath(temp);
    // The name is chosen against the names already in Temp/; if none is found, or the JPEG cannot
    // be saved, nothing is added.
    const std::optional<QString> file = ComposedFileName(temp, opis->SourceFile, zk::TakenNames(temp));
    if (!file || !zk::saveJpeg(ProductBuffer, geometry::kProductQuality, *file)) {
        zk::ShowMessage(text(kSaveFailed));
        return false;
    }

    // The list gets a thumbnail, the full product size, the captions for one copy, and the TOpis,
    // which the list then owns.
    const int i = Zrobione->appendItem(zk::scaledToFit(ProductBuffer, geometry::kThumb), *file);
    Zrobione->setFullSize(i, ProductBuffer.width(), ProductBuffer.height());
    Zrobione->setSizeKnown(i, true);
    Zrobione->setCaption(i, zk::Caption::Top, text(kCopiesPrefix) + "1");
    Zrobione->setCaptionBackground(i, zk::Caption::Top, Zrobione->thumbBackground());
    Zrobione->setCaption(i, zk::Caption::Info, text(kPricePrefix) + CurrencyText(opis->Price, decimalPoint()));
    Zrobione->setPayload(i, std::move(opis));
    return true;
}

void TFGadzety::ZatwierdzBtnClick()
{
    if (!Multi || Multi->selectedIndex() < 0)
        return;
    zk::guarded("FGadzety.ZatwierdzBtnClick", [this] {
        if (!makeProduct())
            return;
        WidacZrobioneClick();
        // Moves on to the next photo and wraps around: with 3 photos and the last selected, (2 +
        // 1) % 3 = 0.
        const int next = (Multi->selectedIndex() + 1) % std::max(1, Multi->count());
        Multi->select(next);
        MultiClick();
    });
}

void TFGadzety::ZrobioneClick()
{
    const int i = Zrobione->selectedIndex();
    if (i < 0) {
        Plus->hide();
        Minus->hide();
        return;
    }
    // Cells are 170 pixels wide with no gaps, so item i begins at 170 × i.
    const int x = geometry::kThumb.width() * i;
    Minus->move(x + geometry::kMinusAt, Minus->y());
    Kopie->move(x + geometry::kKopieAt, Kopie->y());
    Plus->move(x + geometry::kPlusAt, Plus->y());
    Minus->show();
    Plus->show();
    Minus->raise();
    Plus->raise();
    // Reads the count back from the caption after the seven-character prefix; setting it fires
    // KopieChange, which rewrites the captions.
    Kopie->setText(Zrobione->caption(i, zk::Caption::Top).mid(7));
}

void TFGadzety::PlusClick()
{
    if (Zrobione->selectedIndex() < 0)
        return;
    // Widened to 64 bits so the +1 cannot overflow an int; unreadable text counts as 0 and becomes
    // 1.
    Kopie->setText(QString::number(qint64(integerOr(Kopie->text(), 0)) + 1));
    KopieChange();
}

void TFGadzety::MinusClick()
{
    if (Zrobione->selectedIndex() < 0)
        return;
    // Never goes below 1. Unreadable text counts as 2 and so becomes 1.
    Kopie->setText(QString::number(std::max(1, integerOr(Kopie->text(), 2) - 1)));
    KopieChange();
}

void TFGadzety::KopieChange()
{
    const int i = Zrobione->selectedIndex();
    if (i < 0)
        return;
    const TOpis* opis = Zrobione->payload<TOpis>(i);
    if (!opis)
        return;
    // Unreadable text is treated as one copy. The price comes from ProductPrice with the stored
    // first and next prices and the count.
    const int n = integerOr(Kopie->text(), 1);
    Zrobione->setCaption(i, zk::Caption::Top, text(kCopiesPrefix) + QString::number(n));
    Zrobione->setCaption(i, zk::Caption::Info,
                         text(kPricePrefix) +
                             CurrencyText(ProductPrice(opis->FirstPrice, opis->NextPrice, n), decimalPoint()));
}

void TFGadzety::UsunBtnClick()
{
    const int i = Zrobione->selectedIndex();
    if (i < 0)
        return;
    Zrobione->removeItem(i); // frees its TOpis
    // After a removal, the second item is selected if two or more remain, otherwise the only one;
    // ZrobioneClick then moves or hides the copy controls.
    if (Zrobione->count() >= 2)
        Zrobione->select(1);
    else if (Zrobione->count() == 1)
        Zrobione->select(0);
    ZrobioneClick();
}

// --- the list shown ---------------------------------------------------------------

void TFGadzety::WidacMotywyClick()
{
    // The lists lie on top of one another, so each switch shows and raises one of them and hides
    // the others with their controls.
    Wzory->show();
    Wzory->raise();
    if (Multi)
        Multi->hide();
    for (QWidget* w : {static_cast<QWidget*>(Zrobione), static_cast<QWidget*>(Kopie), static_cast<QWidget*>(Plus),
                       static_cast<QWidget*>(Minus), static_cast<QWidget*>(UsunBtn), static_cast<QWidget*>(Label15)})
        w->hide();
}

void TFGadzety::WidacZdjeciaClick()
{
    if (Multi) {
        Multi->show();
        Multi->raise();
    }
    for (QWidget* w : {static_cast<QWidget*>(Wzory), static_cast<QWidget*>(Zrobione), static_cast<QWidget*>(Kopie),
                       static_cast<QWidget*>(Plus), static_cast<QWidget*>(Minus), static_cast<QWidget*>(UsunBtn),
                       static_cast<QWidget*>(Label15)})
        w->hide();
}

void TFGadzety::WidacZrobioneClick()
{
    // Places the copy controls for the selected product first; with no products, all product
    // controls are hidden.
    ZrobioneClick();
    Zrobione->show();
    Zrobione->raise();
    const bool any = Zrobione->count() > 0;
    Plus->setVisible(any);
    Minus->setVisible(any);
    UsunBtn->setVisible(any);
    Label15->setVisible(any);
    if (Multi)
        Multi->hide();
    Wzory->hide();
}

// --- the order's hand-off -------------------------------------------------------------

void TFGadzety::removeTempFiles(const QString& pattern)
{
    QDir temp(zk::AppFile(QStringLiteral("Temp")));
    if (!temp.exists())
        return;
    // Hidden and system files matching the pattern are removed as well; a file that cannot be
    // deleted is only warned about.
    for (const QString& name : temp.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        if (!temp.remove(name))
            qWarning("FGadzety: cannot delete Temp/%s", qPrintable(name));
}

void TFGadzety::DalejBtnClick()
{
    if (!road_) {
        qWarning("FGadzety: no order road");
        return;
    }
    zk::guarded("FGadzety.DalejBtnClick", [this] {
        if (Zrobione->count() == 0) {
            road_->noProducts();
            return;
        }
        road_->setPaperCode(ProductPaperCode(road_->serviceKind()));
        // Only route 2 goes on to log in and send. After each blocking step, a quit requested
        // meanwhile ends the hand-off.
        const int route = road_->pickUp();
        if (zk::Form::quitRequested() || route != 2)
            return;
        if (!road_->logIn() || zk::Form::quitRequested())
            return;
        const bool finished = road_->send();
        if (zk::Form::quitRequested())
            return;
        // When the order is sent, the product JPEGs and the photo list are cleared and the main
        // window comes back. Otherwise only the .ftn files are deleted and the products stay.
        if (finished) {
            removeTempFiles(QStringLiteral("*.jpg"));
            if (Multi)
                Multi->clear();
            road_->showMainWindow();
            close();
        } else {
            removeTempFiles(QStringLiteral("*.ftn"));
        }
    });
}

TFGadzety* FGadzety = nullptr;
