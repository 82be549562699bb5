#include "order/Wybrane.h"
#include "order/rules/Edition.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "compose/Edycja.h"
#include "disc/Cdunit.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "order/Odbior.h"
#include "order/rules/AutoLevels.h"
#include "order/rules/Captions.h"
#include "order/rules/Copies.h"
#include "order/rules/Opis.h"
#include "order/rules/PhotoCountLimits.h"
#include "order/rules/ShapeCheck.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Pictures.h"
#include "widgets/Prev.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <iterator>
#include <numeric>
#include <optional>

namespace {

// Colours as the system gives them (0xBBGGRR).
constexpr unsigned kWindowColour = 0xD3D3D3;
constexpr unsigned kListColour = 0xC0C0C0;
constexpr unsigned kNavy = 0x800000;
constexpr unsigned kRed = 0x0000FF;

constexpr QSize kSurfaceThumb{90, 60};
constexpr QSize kFormatThumb{85, 85};
constexpr int kCaptionHeight = 15;

const char* const kCatalogue = "formaty.xml";

const char* const kPrintNote = "Zdjęcia zostaną wykonane zgodnie z wybranym formatem";
const char* const kAlbumNote = "Kolejność zdjęć w fotoalbumie zostanie zachowana zgodnie z ustawieniami w tym oknie";

// Painting of a thumbnail list is held while it changes, and released on every way out.
class PaintLock {
public:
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
    PaintLock(const PaintLock&) = delete;
    PaintLock& operator=(const PaintLock&) = delete;

private:
    zk::ThumbList* list_;
};

// Deletes the files of the work folder Temp/ that match a pattern, in any letter case.
void removeTempFiles(const QString& pattern)
{
    zk::removeMatching(zk::AppFile(QStringLiteral("Temp")), pattern);
}

// Lets pending window messages run inside a long loop; customer input waits.
void letMessagesRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QLabel* smallLabel(QWidget* parent, const char* name, const QString& text, unsigned colour = kNavy)
{
    auto* label = arialLabel(parent, name, text, 10, false, zk::fromBgr(colour));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// A picture button with its label under it.
QWidget* withLabel(QWidget* parent, TWCButton* button, QLabel* label)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    button->setParent(box);
    label->setParent(box);
    v->addWidget(button, 0, Qt::AlignHCenter);
    v->addWidget(label);
    return box;
}

// The surface pictures: a print sheet as each surface looks.
QImage surfacePicture(int surface)
{
    QImage img(kSurfaceThumb, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(img.rect());
    switch (surface) {
    case SurfaceGloss: {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(40, 70, 140));
        g.setColorAt(0.45, QColor(90, 140, 220));
        g.setColorAt(0.5, QColor(235, 240, 255));
        g.setColorAt(0.55, QColor(90, 140, 220));
        g.setColorAt(1, QColor(30, 50, 110));
        p.fillRect(r, g);
        break;
    }
    case SurfaceMatt: {
        p.fillRect(r, QColor(120, 135, 160));
        p.setPen(QColor(132, 146, 170));
        for (int y = 1; y < img.height(); y += 3)
            for (int x = (y % 2) * 2; x < img.width(); x += 4)
                p.drawPoint(x, y);
        break;
    }
    case SurfaceMetallic: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(200, 200, 205));
        g.setColorAt(0.3, QColor(250, 250, 252));
        g.setColorAt(0.6, QColor(150, 150, 158));
        g.setColorAt(1, QColor(220, 220, 226));
        p.fillRect(r, g);
        break;
    }
    case SurfaceSilk: {
        p.fillRect(r, QColor(225, 215, 200));
        p.setPen(QPen(QColor(205, 192, 175), 1.5));
        for (int y = -10; y < img.height() + 10; y += 7) {
            QPainterPath wave;
            wave.moveTo(0, y);
            wave.cubicTo(30, y - 5, 60, y + 5, img.width(), y);
            p.drawPath(wave);
        }
        break;
    }
    default:
        p.fillRect(r, Qt::white);
        break;
    }
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    return img;
}

// The built-in format picture: a print with its size arrows.
QImage formatPicture()
{
    QImage img(kFormatThumb, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(18, 10, 50, 66);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 160, 210));
    p.drawRect(sheet.adjusted(5, 5, -5, -25));
    p.setBrush(QColor(90, 150, 90));
    QPainterPath hill;
    hill.moveTo(sheet.left() + 5, sheet.bottom() - 25);
    hill.lineTo(sheet.left() + 20, sheet.bottom() - 42);
    hill.lineTo(sheet.left() + 32, sheet.bottom() - 32);
    hill.lineTo(sheet.right() - 5, sheet.bottom() - 45);
    hill.lineTo(sheet.right() - 5, sheet.bottom() - 25);
    hill.closeSubpath();
    p.drawPath(hill);
    const QColor ink = zk::fromBgr(kNavy);
    p.setPen(QPen(ink, 1.2));
    p.drawLine(QPointF(sheet.left(), 80), QPointF(sheet.right(), 80));
    p.drawLine(QPointF(sheet.left(), 78), QPointF(sheet.left(), 82));
    p.drawLine(QPointF(sheet.right(), 78), QPointF(sheet.right(), 82));
    p.drawLine(QPointF(74, sheet.top()), QPointF(74, sheet.bottom()));
    p.drawLine(QPointF(72, sheet.top()), QPointF(76, sheet.top()));
    p.drawLine(QPointF(72, sheet.bottom()), QPointF(76, sheet.bottom()));
    return img;
}

// The icon over thumbnails of photos that get the colour profile: a palette.
QImage profilePicture()
{
    QImage img(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 30), 1));
    p.setBrush(QColor(235, 205, 150));
    p.drawEllipse(QRectF(1, 2, 14, 12));
    const QColor dots[] = {Qt::red, QColor(0, 160, 0), Qt::blue, QColor(230, 200, 0)};
    const QPointF at[] = {{5, 6}, {9, 5}, {12, 8}, {6, 10}};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(at[i], 1.6, 1.6);
    }
    return img;
}

// The icon over thumbnails of photos that get automatic levels: a histogram.
QImage autoLevelsPicture()
{
    QImage img(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 16, 16), QColor(255, 255, 255, 200));
    const int bars[] = {3, 6, 10, 13, 9, 5, 8};
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRect(1 + i * 2, 15 - bars[i], 2, bars[i]), i % 2 ? QColor(200, 30, 30) : QColor(30, 30, 200));
    return img;
}

} // namespace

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
    static const char* const captions[] = {"błysk", "matowy", "metalik", "jedwab"};
    if (surfaceIndex < 0 || surfaceIndex >= int(std::size(captions)))
        return {};
    return QString::fromUtf8(captions[surfaceIndex]);
}

void TFWybrane::buildLayout()
{
    setMinimumSize(800, 591);
    fillWith(this, kWindowColour);
    const QColor navy = zk::fromBgr(kNavy);

    auto thumbList = [&](const char* name, QWidget* parent, QSize thumb) {
        auto* list = new zk::ThumbList(parent);
        list->setObjectName(name);
        list->setThumbSize(thumb);
        list->setCaptionHeight(kCaptionHeight);
        list->setThumbBackground(zk::fromBgr(kListColour));
        list->setViewBackground(zk::fromBgr(kListColour));
        list->setSelectionStyle(zk::ThumbList::SelectionStyle::Frame);
        list->setSelectionColor(Qt::red);
        list->setMultiSelect(false);
        return list;
    };

    // Left: the note, the order list, the formats.
    Ostrz = new QLabel(QString::fromUtf8(kPrintNote), this);
    Ostrz->setObjectName("Ostrz");
    {
        QFont f("Arial");
        f.setPixelSize(13);
        f.setBold(true);
        Ostrz->setFont(f);
        QPalette pal = Ostrz->palette();
        pal.setColor(QPalette::WindowText, navy);
        Ostrz->setPalette(pal);
        Ostrz->setWordWrap(true);
    }
    Prof = smallLabel(this, "Prof",
                      QString::fromUtf8("zdjęciom oznaczonym symbolem palety zostanie nadany profil ICC - "
                                        "optymalizacja kolorów"),
                      kRed);
    Prof->hide();
    WymusBox = new QCheckBox(this);
    WymusBox->setObjectName("WymusBox");
    WymusBox->hide();

    // The logo keeps the size of its picture, which a branded installation
    // replaces: it lies in a slot that follows its size.
    logoSlot_ = new QWidget(this);
    Logo = new TWCButton(logoSlot_);
    Logo->setObjectName("Logo");
    Logo->setPicFrom(logoPicture());
    Logo->setPicTo(logoPicture());
    Logo->setPicDown(logoPicture());
    logoSlot_->setFixedSize(Logo->size());
    Logo->installEventFilter(this);
    Logo->setCursor(Qt::PointingHandCursor);

    Border3 = new QWidget(this);
    Border3->setObjectName("Border3");
    border3Layout_ = new QVBoxLayout(Border3);
    border3Layout_->setContentsMargins(0, 0, 0, 0);
    Border3->installEventFilter(this);

    Formaty = thumbList("Formaty", this, QSize(kFormatThumb.width(), kFormatThumb.height() + kCaptionHeight));
    Formaty->setSingleRow(true);
    Formaty->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Formaty->setFixedHeight(kFormatThumb.height() + kCaptionHeight + 30);

    // Right: the surfaces, copies, selection, summary and the way on.
    Border4 = new QWidget(this);
    Border4->setObjectName("Border4");
    Label8 = smallLabel(Border4, "Label8", QString::fromUtf8("rodzaj papieru"));
    {
        QFont f = Label8->font();
        f.setPixelSize(12);
        f.setBold(true);
        Label8->setFont(f);
    }
    Papier = thumbList("Papier", Border4, QSize(kSurfaceThumb.width(), kSurfaceThumb.height() + kCaptionHeight));
    Papier->setGridColumns(1);
    Papier->setVerticalGap(2);
    Papier->setFixedSize(kSurfaceThumb.width() + 2 * Papier->horizontalGap() + 20,
                         4 * (kSurfaceThumb.height() + kCaptionHeight + 2) + 6);
    auto* b4 = new QVBoxLayout(Border4);
    b4->setContentsMargins(0, 0, 0, 0);
    b4->setSpacing(2);
    b4->addWidget(Label8);
    b4->addWidget(Papier, 0, Qt::AlignHCenter);
    Border4->hide();

    Label6 = smallLabel(this, "Label6", QString::fromUtf8("ilość kopii"));
    Minus = pictureButton(this, "Minus", "minus");
    Plus = pictureButton(this, "Plus", "plus");
    Kopie = new QLineEdit(QStringLiteral("1"), this);
    Kopie->setObjectName("Kopie");
    Kopie->setMaxLength(3);
    Kopie->setFixedWidth(44);
    Kopie->setAlignment(Qt::AlignCenter);
    ClearBtn = pictureButton(this, "ClearBtn", "znak czyść");
    Label5 = smallLabel(this, "Label5", QString::fromUtf8("czyść wszystkie ilości"));
    Label12 = smallLabel(this, "Label12", QString::fromUtf8("Ilość zdjęć:"));
    IleLab = smallLabel(this, "IleLab", QStringLiteral("0"));
    {
        QFont f = IleLab->font();
        f.setBold(true);
        IleLab->setFont(f);
    }
    ZaznaczBtn = pictureButton(this, "ZaznaczBtn", "znak zaznacz");
    Label9 = smallLabel(this, "Label9", QString::fromUtf8("zaznacz wszystkie\r\nzdjęcia"));
    UsunBtn = pictureButton(this, "UsunBtn", "znak usuń");
    Label14 = smallLabel(this, "Label14", QString::fromUtf8("usuń zaznaczone zdjecie"));

    Nalepka = new QPlainTextEdit(this);
    Nalepka->setObjectName("Nalepka");
    Nalepka->setReadOnly(true);
    Nalepka->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette pal = Nalepka->palette();
        pal.setColor(QPalette::Base, zk::fromBgr(kListColour));
        pal.setColor(QPalette::Text, navy);
        Nalepka->setPalette(pal);
    }
    Nalepka->setMinimumHeight(50);

    EdycjaBtn = pictureButton(this, "EdycjaBtn", "znak edycja");
    Label2 = smallLabel(this, "Label2", QString::fromUtf8("edycja"));
    WrocBtn = pictureButton(this, "WrocBtn", "znak wróć");
    Label1 = smallLabel(this, "Label1", QString::fromUtf8("wróć"));
    DalejBtn = pictureButton(this, "DalejBtn", "znak dalej");
    Label7 = smallLabel(this, "Label7", QString::fromUtf8("dalej"));

    // Assembly.
    auto* top = new QHBoxLayout;
    top->addWidget(Ostrz, 1);
    top->addWidget(logoSlot_, 0, Qt::AlignRight | Qt::AlignTop);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Formaty, 1);
    bottom->addWidget(withLabel(this, EdycjaBtn, Label2));
    bottom->addWidget(withLabel(this, WrocBtn, Label1));
    bottom->addWidget(withLabel(this, DalejBtn, Label7));

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(Prof);
    left->addWidget(Border3, 1);
    left->addLayout(bottom);

    auto* copies = new QGridLayout;
    copies->setSpacing(2);
    copies->addWidget(Label6, 0, 0, 1, 3);
    copies->addWidget(Minus, 1, 0, Qt::AlignCenter);
    copies->addWidget(Kopie, 1, 1, Qt::AlignCenter);
    copies->addWidget(Plus, 1, 2, Qt::AlignCenter);
    copies->addWidget(withLabel(this, ClearBtn, Label5), 0, 3, 2, 1);
    copies->addWidget(Label12, 2, 0, 1, 2);
    copies->addWidget(IleLab, 2, 2, 1, 2);

    auto* selection = new QHBoxLayout;
    selection->addWidget(withLabel(this, ZaznaczBtn, Label9));
    selection->addWidget(withLabel(this, UsunBtn, Label14));

    auto* right = new QVBoxLayout;
    right->addWidget(Border4);
    right->addLayout(copies);
    right->addLayout(selection);
    right->addWidget(Nalepka, 1);

    auto* rightBox = new QWidget(this);
    rightBox->setObjectName("PanelPrawy");
    rightBox->setFixedWidth(230);
    rightBox->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->addLayout(left, 1);
    root->addWidget(rightBox);

    connect(Papier, &zk::ThumbList::imageSelect, this, &TFWybrane::PapierImageSelect);
    connect(Papier, &zk::ThumbList::imageClick, this, [this](int) { PapierClick(); });
    connect(Formaty, &zk::ThumbList::imageSelect, this, &TFWybrane::FormatyImageSelect);
    connect(Formaty, &zk::ThumbList::imageClick, this, [this](int) { FormatyClick(); });
    connect(Logo, &TWCButton::OnClick, this, &TFWybrane::LogoClick);
    // textChanged, not textEdited: the window's own changes of the text run the
    // handler too, and setting the text it already has runs nothing.
    connect(Kopie, &QLineEdit::textChanged, this, &TFWybrane::KopieChange);
    connect(Plus, &TWCButton::OnClick, this, &TFWybrane::PlusClick);
    connect(Minus, &TWCButton::OnClick, this, &TFWybrane::MinusClick);
    connect(ClearBtn, &TWCButton::OnClick, this, &TFWybrane::ClearBtnClick);
    connect(ZaznaczBtn, &TWCButton::OnClick, this, &TFWybrane::ZaznaczBtnClick);
    connect(UsunBtn, &TWCButton::OnClick, this, &TFWybrane::UsunBtnClick);
    connect(EdycjaBtn, &TWCButton::OnClick, this, &TFWybrane::EdycjaBtnClick);
    connect(WrocBtn, &TWCButton::OnClick, this, &TFWybrane::WrocBtnClick);
    connect(DalejBtn, &TWCButton::OnClick, this, &TFWybrane::DalejBtnClick);
}

void TFWybrane::FormCreate()
{
    ApplyToAll = false;
    DefaultProfile = false;
    ProfileIcon = profilePicture();
    AutoLevelsIcon = autoLevelsPicture();
    PaperCode = PaperAgfa;
    Papier->clear();
    for (int s : SurfacesForPaper(0).surfaces) {
        const int i = Papier->appendItem(surfacePicture(s));
        Papier->setCaption(i, zk::Caption::Bottom, surfaceCaption(s));
        Papier->setCaptionColor(i, zk::Caption::Bottom, zk::fromBgr(kNavy));
    }
    if (QScreen* s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
}

// --- the order list ---------------------------------------------------------

void TFWybrane::adoptOrderList(zk::ThumbList* list)
{
    if (!list || list == Multi)
        return;
    if (Multi)
        releaseOrderList();
    Multi = list;
    list->setParent(Border3);
    border3Layout_->addWidget(list);

    // The list's events go to this window's handlers in place of any others,
    // as assigning an event handler replaces the one before.
    QObject::disconnect(list, &zk::ThumbList::imageSelect, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::imageDoubleClick, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::keyDown, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::keyUp, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::mouseMove, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::mouseUp, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::dragOver, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::dragDrop, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::endDrag, nullptr, nullptr);
    QObject::disconnect(list, &zk::ThumbList::itemDraw, nullptr, nullptr);

    connect(list, &zk::ThumbList::imageSelect, this, &TFWybrane::MultiImageSelect);
    connect(list, &zk::ThumbList::imageDoubleClick, this, [this](int) { MultiDblClick(); });
    connect(list, &zk::ThumbList::keyDown, this, [this](QKeyEvent* e) { MultiKeyDown(e); });
    connect(list, &zk::ThumbList::keyUp, this, [this](QKeyEvent* e) { MultiKeyUp(e); });
    connect(list, &zk::ThumbList::mouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint&) { MultiMouseMove(buttons); });
    // A press and release without a drag gives the mouse its selecting back.
    connect(list, &zk::ThumbList::mouseUp, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint&) {
        if (button == Qt::LeftButton && Multi && !Multi->isDragging())
            Multi->setMouseSelection(true);
    });
    connect(
        list, &zk::ThumbList::dragOver, this,
        [this](zk::ThumbList* source, const QPoint&, bool& accept) { MultiDragOver(source, accept); },
        Qt::DirectConnection);
    connect(list, &zk::ThumbList::dragDrop, this,
            [this](zk::ThumbList* source, const QPoint& pos) { MultiDragDrop(source, pos); });
    connect(list, &zk::ThumbList::endDrag, this, [this](zk::ThumbList*) { MultiEndDrag(); });
    connect(
        list, &zk::ThumbList::itemDraw, this,
        [this](QPainter& p, int i, const QRect& thumb, const QRect& cell) { MultiImageDraw(p, i, thumb, cell); },
        Qt::DirectConnection);

    // The columns follow the list's viewport, which also narrows when the
    // vertical scroll bar comes.
    list->viewport()->installEventFilter(this);
    list->show();
    FormResize();
}

zk::ThumbList* TFWybrane::releaseOrderList()
{
    zk::ThumbList* list = Multi;
    if (!list)
        return nullptr;
    Multi = nullptr;
    list->viewport()->removeEventFilter(this);
    border3Layout_->removeWidget(list);
    disconnect(list, nullptr, this, nullptr);
    list->setMouseSelection(true);
    list->hide();
    list->setParent(nullptr);
    return list;
}

int TFWybrane::photoCount() const
{
    return Multi ? Multi->count() : 0;
}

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
    ApplyToAll = false;
}

// --- showing ------------------------------------------------------------------

void TFWybrane::FormShow()
{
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

    OrderSent = false;
    GoingBack = false;
    Kopie->setText(QStringLiteral("1"));
    IleLab->setText(QString::number(photoCount()));
    miniCache_.clear();

    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            setWindowState(windowState() | Qt::WindowMaximized);
    });
}

void TFWybrane::FormActivate()
{
    FormResize();
    const QString catalogue = zk::AppFile(kCatalogue);
    XML = QFileInfo(catalogue).isFile() ? ReadFormatCatalogueFile(catalogue) : FormatCatalogue{};
    if (photoCount() == 0)
        WrocBtnClick();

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
        Papier->clear();
        Formaty->clear();
        const PaperSurfaces offered = SurfacesForPaper(PaperCode);
        for (int s : offered.surfaces) {
            const int i = Papier->appendItem(surfacePicture(s));
            Papier->setCaption(i, zk::Caption::Bottom, surfaceCaption(s));
            Papier->setCaptionColor(i, zk::Caption::Bottom, zk::fromBgr(kNavy));
        }
        Border4->setVisible(offered.panelShown);
        ZrobNalepkeClick();
        if (Papier->count() > 0)
            Papier->select(0);
    });
}

QImage TFWybrane::miniPicture(const QString& mini)
{
    static const QImage builtIn = formatPicture();
    const QString name = PlainMiniName(mini);
    if (name.isEmpty())
        return builtIn;
    if (const auto it = miniCache_.constFind(name); it != miniCache_.constEnd())
        return it->isNull() ? builtIn : *it;

    const QDir folder(zk::AppFile("Mini"));
    QString path = folder.filePath(name);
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
        if (const auto decoded = zk::loadImage(path, kFormatThumb))
            picture = zk::scaledToFit(decoded->image, kFormatThumb);
    miniCache_.insert(name, picture);
    return picture.isNull() ? builtIn : picture;
}

void TFWybrane::buildFormatList()
{
    Formaty->clear();
    int paper = CataloguePaper(PaperCode);
    const int surface = std::max(0, Papier->selectedIndex());
    const bool dynamicMode = !WymusBox->isChecked();
    if (QFileInfo(zk::AppFile(kCatalogue)).isFile()) {
        const int used = PaperWithFallback(XML, paper);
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
    FormatSelectLock = true;
    if (Formaty->count() > 0)
        Formaty->select(0);
    FormatSelectLock = false;
}

void TFWybrane::giveSurfaceToSelected()
{
    if (!Multi)
        return;
    QStringList offered;
    for (int i = 0; i < Formaty->count(); ++i)
        offered << Formaty->caption(i, zk::Caption::Bottom);
    const int surface = Papier->selectedIndex();
    for (int i : Multi->selectedIndexes()) {
        if (!Multi || i >= Multi->count())
            break;
        if (const auto caption = CaptionForSurface(Multi->caption(i, zk::Caption::Info), offered, surface))
            Multi->setCaption(i, zk::Caption::Info, *caption);
        letMessagesRun();
    }
}

void TFWybrane::PapierImageSelect(int index)
{
    Q_UNUSED(index); // the highlighted surface counts
    {
        PaintLock lockPhotos(Multi);
        PaintLock lockFormats(Formaty);
        if (zk::guarded("FWybrane.PapierImageSelect", [this] { buildFormatList(); }))
            zk::guarded("FWybrane.PapierImageSelect", [this] { giveSurfaceToSelected(); });
    }
    ZrobNalepkeClick();
}

void TFWybrane::PapierClick()
{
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
        if (albumMode())
            ApplyToAll = true;
        zk::guarded("FWybrane.FormatyImageSelect", [this] {
            const int f = Formaty->selectedIndex();
            if (!Multi || f < 0)
                return;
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
    if (ServiceKind != ServicePrints || selectedPhotoCount() > 0) {
        FormatyImageSelect(Formaty->selectedIndex());
        deselectAllPhotos();
    } else {
        showSelectNotice();
    }
}

void TFWybrane::showSelectNotice()
{
    if (FZaznacz) {
        FZaznacz->ShowModal();
        return;
    }
    // A window made without the program's globals keeps a notice of its own.
    if (!selectNotice_)
        selectNotice_ = std::make_unique<TFZaznacz>();
    selectNotice_->ShowModal();
}

// --- size -------------------------------------------------------------------------

void TFWybrane::FormResize()
{
    if (!Multi)
        return;
    // Counted from the viewport (the scroll bar takes its share) and with the
    // gap before the first column, so the last column is never cut and no
    // horizontal scroll bar appears; drops use the same count.
    const int pitch = Multi->thumbSize().width() + Multi->horizontalGap();
    if (pitch > 0)
        Multi->setGridColumns(std::max(1, (Multi->viewport()->width() - Multi->horizontalGap()) / pitch));
}

void TFWybrane::Border3Resize()
{
    FormResize();
}

void TFWybrane::resizeEvent(QResizeEvent* event)
{
    zk::Form::resizeEvent(event);
    FormResize();
}

bool TFWybrane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Border3 && event->type() == QEvent::Resize)
        Border3Resize();
    else if (Multi && watched == Multi->viewport() && event->type() == QEvent::Resize)
        FormResize();
    else if (watched == Logo && event->type() == QEvent::Resize)
        logoSlot_->setFixedSize(Logo->size());
    return zk::Form::eventFilter(watched, event);
}

// --- help ----------------------------------------------------------------------------

void TFWybrane::LogoClick()
{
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
    zk::guarded("FWybrane.ZrobNalepkeClick", [this] {
        QList<OrderItemCaptions> items;
        for (int i = 0; i < photoCount(); ++i)
            items.append({Multi->caption(i, zk::Caption::Info), Multi->caption(i, zk::Caption::Top)});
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
        if (ServiceKind != ServicePrints) {
            row.format = e.key;
        } else {
            row.format = e.format;
            for (const auto& s : surfaces)
                if (e.letter == QLatin1Char(s.letter))
                    row.surface = SurfaceDescriptionWord(s.surface);
        }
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
        PaintLock lock(Multi);
        zk::guarded("FWybrane.copiesToPhotos", [&] {
            if (!Multi)
                return;
            const QString caption = CopiesCaptionFor(copies);
            for (int i : labelledPhotos()) {
                if (!Multi || i >= Multi->count())
                    break;
                Multi->setCaption(i, zk::Caption::Top, caption);
                letMessagesRun();
            }
        });
    }
    ZrobNalepkeClick();
}

void TFWybrane::KopieChange()
{
    const int copies = CopiesFromText(Kopie->text());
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
    const int copies = CopiesFromText(Kopie->text(), +1);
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
    if (!Multi || index < 0 || index >= Multi->count())
        return;
    // The selected photo's copies go into Kopie, and through KopieChange to
    // every selected photo.
    Kopie->setText(CopiesOfCaption(Multi->caption(index, zk::Caption::Top)));
}

void TFWybrane::ZaznaczBtnClick()
{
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
    if (Multi && event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        Multi->selectAll();
}

void TFWybrane::MultiKeyUp(QKeyEvent* event)
{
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
    bool empty = false;
    const bool done = zk::guarded("FWybrane.UsunBtnClick", [&] {
        {
            PaintLock lock(Multi);
            // Removing an item frees its TOpis with it.
            Multi->removeItems(Multi->selectedIndexes());
        }
        if (const int now = Multi->selectedIndex(); now >= 0)
            MultiImageSelect(now);
        // Rebuilt also for an empty list, so no removed photo stays in it.
        ZrobNalepkeClick();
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
    if (!albumMode() || !Multi || !(buttons & Qt::LeftButton))
        return;
    Multi->setMouseSelection(false);
    if (!Multi->isDragging())
        Multi->beginDrag(5);
}

void TFWybrane::MultiDragOver(zk::ThumbList* source, bool& accept)
{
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
    if (!Multi || index < 0 || index >= Multi->count())
        return false;
    if (Multi->sizeKnown(index) && Multi->fullWidth(index) > 0 && Multi->fullHeight(index) > 0)
        return true;
    // A file whose header cannot be read now is tried again at its next drawing.
    const std::optional<QSize> size = zk::readImageSize(Multi->fileName(index));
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
        if (Multi->selectedCount() > 0 && saysSelect)
            Label9->setText(QStringLiteral("odznacz wszystkie"));
        else if (Multi->selectedCount() == 0 && !saysSelect)
            Label9->setText(QStringLiteral("zaznacz wszystkie"));

        const TOpis* opis = Multi->payload<TOpis>(index);
        const bool profile = opis && opis->WantProfile;
        const bool levels = opis && (opis->WantAutoLevels || opis->AutoLevelsBaked);

        if (!ensureFullSize(index))
            return;
        const int w = Multi->fullWidth(index);
        const int h = Multi->fullHeight(index);
        const int left = cellRect.left();
        const int top = cellRect.top();
        const int cellWidth = cellRect.width();

        // The shape check: the format caption in red with the crop's guide
        // lines when the photo does not have its format's shape, else in black.
        const QString caption = Multi->caption(index, zk::Caption::Info);
        const ShapeCheckResult check =
            CheckShape(SplitFormatCaption(caption).format, WymusBox->isChecked(), Multi->fileName(index), w, h);
        const QColor ink = check.marked ? zk::fromBgr(kRed) : QColor(Qt::black);
        zk::CaptionStyle style = Multi->captionStyle(index, zk::Caption::Info);
        if (style.color != ink)
            Multi->setCaptionColor(index, zk::Caption::Info, ink);
        if (!caption.isEmpty()) {
            // The list drew the caption before this overlay: draw it again in its colour.
            int bottom = cellRect.bottom() + 1;
            if (!Multi->caption(index, zk::Caption::Bottom).isEmpty())
                bottom -= Multi->stripHeight();
            const QRect strip(left, bottom - Multi->stripHeight(), cellWidth, Multi->stripHeight());
            painter.fillRect(strip, style.background.isValid() ? style.background : Multi->thumbBackground());
            painter.setFont(style.font);
            painter.setPen(ink);
            const QRect text = strip.adjusted(2, 0, -2, 0);
            painter.drawText(text, Qt::AlignCenter,
                             QFontMetrics(style.font).elidedText(caption, Qt::ElideRight, text.width()));
        }
        if (check.marked) {
            const int pictureWidth = thumbRect.width() > 0 ? thumbRect.width() : Multi->picture(index).width();
            painter.setPen(QPen(ink, 1, Qt::DotLine));
            for (const QLine& line : ShapeGuideLines(check, w, h, left, top, cellWidth, pictureWidth))
                painter.drawLine(line);
        }

        // Album: the photo's position in the book.
        if (albumMode()) {
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(10);
            font.setBold(true);
            const QString number = QString::number(index + 1);
            const QRect box(QPoint(left + 2, top), QFontMetrics(font).size(Qt::TextSingleLine, number));
            painter.fillRect(box, Qt::white);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, number);
        }

        if (profile)
            painter.drawImage(QPoint(left + cellWidth - ProfileIcon.width() - 2, top + 2), ProfileIcon);
        if (levels)
            painter.drawImage(QPoint(left + cellWidth - AutoLevelsIcon.width() - 2, top + ProfileIcon.height() + 4),
                              AutoLevelsIcon);
    });
}

void TFWybrane::MultiDblClick()
{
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
        const int i = Multi->selectedIndexes().front();
        Multi->select(i);
        // The crop shape comes from the photo's real size, read once if not known.
        ensureFullSize(i);
        CropAspect = EditorCropAspect(SplitFormatCaption(Multi->caption(i, zk::Caption::Info)).format,
                                      WymusBox->isChecked(), Multi->fullWidth(i), Multi->fullHeight(i));
        if (FEdit) {
            FEdit->FromDesigner = false;
            FEdit->ShowModal();
        } else
            qWarning("FWybrane: no editor window");
    });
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
    prev->showTwoViews();
    if (selectedPhotoCount() == 0) {
        showSelectNotice();
        return;
    }
    const bool oneView = ServiceKind > ServicePrints;
    zk::guarded("FWybrane.PrevBtnClick", [&] {
        const int i = Multi->selectedIndex();
        const TOpis* opis = Multi->payload<TOpis>(i);
        const bool baked = opis && opis->AutoLevelsBaked;
        if (!prev->LoadPhoto(Multi->fileName(i)))
            return;
        letMessagesRun();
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
    question->GoBackConfirmed = 0;
    question->ShowModal();
    if (question->GoBackConfirmed != 1)
        return;
    GoingBack = true;
    zk::guarded("FWybrane.WrocBtnClick", [this] {
        letMessagesRun();
        {
            PaintLock lock(Multi);
            // An empty list has no first photo to select.
            if (photoCount() > 0)
                Multi->select(0);
        }
        if (A)
            A->Show();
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
    if (!FZamknac) {
        qWarning("FWybrane: no quit question");
        return;
    }
    FZamknac->ShowModal();
    if (zk::Form::quitRequested())
        return;
    if (FZamknac->QuitConfirmed == 1) {
        // Closing the main window ends the program.
        if (A)
            A->close();
        return;
    }
    action = zk::CloseAction::None;
}

// --- the next step ---------------------------------------------------------------------------

bool TFWybrane::photoCountRefused()
{
    PhotoCountVerdict verdict;
    // A failure of this check lets the step go on.
    zk::guarded("FWybrane.photoCountRefused", [&] {
        // The highlighted format counts, whatever formats the photos have.
        const int f = Formaty->selectedIndex();
        std::optional<QString> highlighted;
        if (f >= 0 && QFileInfo(zk::AppFile(kCatalogue)).isFile())
            highlighted = Formaty->caption(f, zk::Caption::Bottom);
        verdict = CheckPhotoCount(XML, PaperCode, highlighted, photoCount());
    });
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
    zk::guarded("FWybrane.DalejBtnClick", [this] {
        TFOdbior* pickUp = FOdbior;
        if (!pickUp) {
            qWarning("FWybrane: no pick-up window");
            return;
        }
        pickUp->setOrderContext(PaperCode, summary_.text, ServiceKind);
        pickUp->ShowModal();
        if (zk::Form::quitRequested())
            return;
        switch (pickUp->OrderRoute) {
        case 1:
            burnToDisc();
            break;
        case 2:
            sendOrder();
            break;
        default:
            // Back: the format window stays.
            break;
        }
    });
}

void TFWybrane::burnToDisc()
{
    // The disc window writes the order; the format window stays in every case.
    TFCD* disc = FCD;
    if (!disc || !disc->Burn) {
        qWarning("FWybrane: no disc window");
        return;
    }
    const QStringList recorders = disc->Burn->InitializeASPI() ? disc->Burn->Devices() : QStringList();
    if (recorders.isEmpty()) {
        zk::ShowMessage(QStringLiteral("Brak dostępnych nagrywarek !!!"));
        return;
    }
    disc->Drives->clear();
    disc->Drives->addItems(recorders);
    disc->Drives->setCurrentIndex(0);
    disc->DrivesChange();
    disc->ShowModal();
}

QString TFWybrane::frameText() const
{
    const bool four = FOdbior->Ramka4Box->Down();
    const bool ten = FOdbior->Ramka10Box->Down();
    if (!four && !ten)
        return QStringLiteral("Brak ramki");
    // With both down, 10 mm wins.
    const QString size = ten ? QStringLiteral("Ramka 10mm - ") : QStringLiteral("Ramka 4mm - ");
    return size + FOdbior->RamkaKolor->Items().value(FOdbior->RamkaKolor->ItemIndex());
}

void TFWybrane::sendOrder()
{
    TFDoWyslania* review = FDoWyslania;
    if (!review || !FLogin || !FZalogowac || !FZachowac || !FLeci || !DM) {
        qWarning("FWybrane: the send's windows are missing");
        return;
    }
    review->Dynamik->setText(WymusBox->isChecked() ? QStringLiteral("Format wymuszony")
                                                   : QStringLiteral("Format dynamiczny"));
    review->Ramka->setText(frameText());
    review->setRows(SummaryRows());
    if (review->ShowModal() != zk::mrOk)
        return;

    if (!FLogin->LoggedIn) {
        FLogin->ShowModal();
        if (zk::Form::quitRequested())
            return;
        if (!FLogin->LoggedIn) {
            FZalogowac->ShowModal();
            return;
        }
    }

    FZachowac->ShowModal();
    if (zk::Form::quitRequested())
        return;
    FLeci->PrepareFreshSend(FZachowac->KeepInArchive != 0);
    FLeci->ShowModal();
    // Every order needs a new login.
    FLogin->LoggedIn = false;
    if (zk::Form::quitRequested())
        return;

    if (DM->SendFinished) {
        finishSentOrder();
    } else {
        // The order stays, so that the customer can send it again; its
        // description files go.
        removeTempFiles(QStringLiteral("*.ftn"));
    }
}

void TFWybrane::finishSentOrder()
{
    removeTempFiles(QStringLiteral("*.jpg"));
    OrderSent = true;
    if (Multi) {
        PaintLock lock(Multi);
        // Removing the items frees their TOpis with them.
        Multi->clear();
    }
    ZrobNalepkeClick();
    IleLab->setText(QStringLiteral("0"));
    if (A) {
        A->Show();
        A->FileLab->clear();
    }
    // No question: the order was sent.
    close();
}

TFWybrane* FWybrane = nullptr;
