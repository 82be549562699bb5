#include "order/Wybrane.h"

#include "app/ButtonFaces.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Pictures.h"
#include "app/Questions.h"
#include "app/Wcbutton.h"
#include "order/rules/Captions.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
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
#include <iterator>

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

// Lets pending window messages run inside a long loop; customer input waits.
void letMessagesRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QLabel* smallLabel(QWidget* parent, const char* name, const QString& text, unsigned colour = kNavy)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font("Arial");
    font.setPixelSize(10);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, zk::fromBgr(colour));
    label->setPalette(pal);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

TWCButton* pictureButton(QWidget* parent, const char* name, const char* face)
{
    auto* b = new TWCButton(parent);
    b->setObjectName(name);
    applyFaces(b, QString::fromUtf8(face));
    b->setFixedSize(b->size());  // the faces size the button; layouts keep it
    return b;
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

void fill(QWidget* w, unsigned bgr)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, zk::fromBgr(bgr));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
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

}  // namespace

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
    fill(this, kWindowColour);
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
}

void TFWybrane::FormCreate()
{
    ApplyToAll = false;
    DefaultProfile = false;
    ProfileIcon = profilePicture();
    AutoLevelsIcon = autoLevelsPicture();
    PaperCode = 0;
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
    list->show();
    FormResize();
}

zk::ThumbList* TFWybrane::releaseOrderList()
{
    zk::ThumbList* list = Multi;
    if (!list)
        return nullptr;
    Multi = nullptr;
    border3Layout_->removeWidget(list);
    disconnect(list, nullptr, this, nullptr);
    list->hide();
    list->setParent(nullptr);
    return list;
}

int TFWybrane::photoCount() const
{
    return Multi ? Multi->count() : 0;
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
            PaperCode = 1;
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
    Q_UNUSED(index);  // the highlighted surface counts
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
    Q_UNUSED(index);  // the highlighted format counts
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
            std::vector<int> photos;
            if (ApplyToAll) {
                for (int i = 0; i < Multi->count(); ++i)
                    photos.push_back(i);
            } else {
                photos = Multi->selectedIndexes();
            }
            for (int i : photos) {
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
    if (ServiceKind != 0 || selectedPhotoCount() > 0) {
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
    const int pitch = Multi->thumbSize().width() + Multi->horizontalGap();
    if (pitch > 0)
        Multi->setGridColumns(std::max(1, Multi->width() / pitch));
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
    else if (watched == Logo && event->type() == QEvent::Resize)
        logoSlot_->setFixedSize(Logo->size());
    return zk::Form::eventFilter(watched, event);
}

// --- help ----------------------------------------------------------------------------

void TFWybrane::LogoClick()
{
    const bool labBrand = A ? A->LabBrand : false;
    if (labBrand)
        zk::OpenUrl(albumMode() ? QStringLiteral("https://www.zenkavo.pl/index.php?&action=p_zenkavo_4")
                                : QStringLiteral("https://www.zenkavo.pl/index.php?&action=p_zenkavo_2"));
    else
        zk::OpenUrl(QStringLiteral("http://www.zenkavo-lab.pl/pomoc/"));
}

// --- handlers completed with the copies, summary and hand-off ------------------------

void TFWybrane::ZrobNalepkeClick() {}

void TFWybrane::WrocBtnClick() {}
