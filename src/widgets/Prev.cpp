/*
 * A resizable borderless preview window. The main view Image fills the area above a bottom bar, or
 * only its left half when Panel1 with Image2 is shown. The bar (Border2) holds two identical
 * groups of zoom-in, zoom-out and back buttons: the first next to two view labels, the second on
 * Panel2, laid over the first. showOneView and showTwoViews switch between the layouts. arrange
 * recomputes every geometry after each switch and each resize. Buttons of both groups run the same
 * slots, and FormShow resets both views' zoom before the window appears.
 */
#include "widgets/Prev.h"

#include "platform/Colors.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ImageView.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Dialogs.h"
#include "widgets/Wcbutton.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr QSize kSize{790, 614};
constexpr QSize kMinimum{640, 480};
constexpr int kBarHeight = 80;
// The button group: its width, and its buttons relative to its top left.
constexpr int kGroupWidth = 240;
constexpr double kZoomStep = 8.0;

QLabel* smallLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* label = arialLabel(parent, name, text, 10, false, zk::fromBgr(dialogcolours::kNavy));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

} // namespace

TFPrev::TFPrev(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FPrev");
    setWindowTitle(QString::fromUtf8("Podgląd"));
    setBorderless(true);
    setMinimumSize(kMinimum);
    resize(kSize);
    fillWith(this, dialogcolours::kWindow);
    setKeyPreview(true);

    Image = new zk::ImageView(this);
    Image->setObjectName("Image");
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Image2 = new zk::ImageView(Panel1);
    Image2->setObjectName("Image2");
    Image2->hide();

    Border2 = new QWidget(this);
    Border2->setObjectName("Border2");
    fillWith(Border2, dialogcolours::kPanel);

    auto viewLabel = [&](const char* name, const char* text, unsigned colour) {
        auto* label = new QLabel(QString::fromUtf8(text), Border2);
        label->setObjectName(name);
        QFont font("Arial");
        font.setPixelSize(12);
        font.setBold(true);
        label->setFont(font);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, zk::fromBgr(colour));
        label->setPalette(pal);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    Label1 = viewLabel("Label1", "Zdjęcie z poprawioną kolorystyką", dialogcolours::kNavy);
    Label2 = viewLabel("Label2", "Zdjęcie bez poprawionej kolorystyki", dialogcolours::kRed);

    // Each first-group widget's position is stored relative to the group, because arrange moves
    // the widgets one by one by the group's x; Panel2's group instead moves as one panel.
    group1_ = makeGroup(Border2, ZoomIn, ZoomOut, WrocBtn, "");
    for (QWidget* w : group1_)
        group1At_.append(w->pos());

    // The second group lies over the first one and hides it while shown.
    Panel2 = new QWidget(Border2);
    Panel2->setObjectName("Panel2");
    fillWith(Panel2, dialogcolours::kPanel);
    Panel2->resize(kGroupWidth, kBarHeight);
    makeGroup(Panel2, WCButton3, WCButton2, WCButton1, "2");
    Panel2->hide();

    connect(ZoomIn, &TWCButton::OnClick, this, &TFPrev::ZoomInClick);
    connect(WCButton3, &TWCButton::OnClick, this, &TFPrev::ZoomInClick);
    connect(ZoomOut, &TWCButton::OnClick, this, &TFPrev::ZoomOutClick);
    connect(WCButton2, &TWCButton::OnClick, this, &TFPrev::ZoomOutClick);
    connect(WrocBtn, &TWCButton::OnClick, this, &TFPrev::DodajBtnClick);
    connect(WCButton1, &TWCButton::OnClick, this, &TFPrev::DodajBtnClick);

    arrange();
}

QList<QWidget*> TFPrev::makeGroup(QWidget* parent, TWCButton*& in, TWCButton*& out, TWCButton*& back,
                                  const QString& suffix)
{
    auto make = [&](const char* name, const char* face, QPoint at) {
        auto* b = new TWCButton(parent);
        b->setObjectName(name);
        applyFaces(b, QString::fromUtf8(face));
        b->move(at);
        return b;
    };
    const bool first = suffix.isEmpty();
    in = make(first ? "ZoomIn" : "WCButton3", "powiększ", {30, 6});
    out = make(first ? "ZoomOut" : "WCButton2", "pomniejsz", {95, 6});
    back = make(first ? "WrocBtn" : "WCButton1", "znak wróć", {160, 6});
    QLabel* inLabel =
        smallLabel(parent, "ZoomInLab" + suffix, QString::fromUtf8("Powiększ\nzdjęcie"), QRect(12, 43, 71, 28));
    QLabel* outLabel =
        smallLabel(parent, "ZoomOutLab" + suffix, QString::fromUtf8("Pomniejsz\nzdjęcie"), QRect(77, 43, 71, 28));
    QLabel* backLabel = smallLabel(parent, "WrocLab" + suffix, QString::fromUtf8("Wróć"), QRect(150, 58, 80, 16));
    return {in, out, back, inLabel, outLabel, backLabel};
}

QSize TFPrev::viewArea() const
{
    // max(1, ...) keeps the view height positive when the window is shorter than the bar; at the
    // default 614 it is 534.
    return {width(), std::max(1, height() - kBarHeight)};
}

void TFPrev::arrange()
{
    const QSize area = viewArea();
    if (Panel1->isHidden()) {
        Image->setGeometry(0, 0, area.width(), area.height());
    } else {
        // Panel1 takes the rest of the width, so an odd width loses no pixel: 791 gives 395 and
        // 396.
        const int half = area.width() / 2;
        Image->setGeometry(0, 0, half, area.height());
        Panel1->setGeometry(half, 0, area.width() - half, area.height());
        Image2->setGeometry(0, 0, Panel1->width(), Panel1->height());
    }
    Border2->setGeometry(0, area.height(), width(), kBarHeight);

    // For the default width of 790, the group starts at (790 - 240) / 2 = 275.
    const int groupX = (width() - kGroupWidth) / 2;
    for (int i = 0; i < group1_.size(); ++i)
        group1_[i]->move(group1At_[i] + QPoint(groupX, 0));
    Panel2->move(groupX, 0);
    // Raising Panel2 keeps it above the first group's buttons, which share the same place.
    Panel2->raise();
    // The view labels take the room on either side of the group.
    const int side = std::max(0, groupX - 10);
    Label1->setGeometry(5, 0, side, kBarHeight);
    Label2->setGeometry(width() - side - 5, 0, side, kBarHeight);
}

bool TFPrev::LoadPhoto(const QString& path)
{
    // The image is decoded for the current view area; on failure both views are cleared, so no
    // earlier photo stays on screen.
    const auto decoded = zk::loadImage(path, viewArea());
    if (!decoded) {
        qWarning("FPrev: cannot read %s", qPrintable(path));
        Image->clear();
        Image2->clear();
        return false;
    }
    Image->setImage(decoded->image, decoded->fullSize);
    // While hidden the image is not fitted; FormShow fits it when the window is shown.
    if (isVisible())
        Image->fit();
    return true;
}

void TFPrev::showOneView()
{
    Panel1->hide();
    Label1->hide();
    Label2->hide();
    Panel2->show();
    arrange();
}

void TFPrev::showTwoViews()
{
    Panel1->show();
    Image2->show();
    Label1->show();
    Label2->show();
    Panel2->hide();
    arrange();
}

void TFPrev::FormShow()
{
    fillWith(Border2, dialogcolours::kPanel);
    Image->setBackground(zk::fromBgr(dialogcolours::kPanel));
    Image2->setBackground(zk::fromBgr(dialogcolours::kPanel));
    arrange();
    centerOnScreen();
    // Both views are reset to zoom 0 and fitted, including Image2 while it is hidden.
    for (zk::ImageView* view : {Image, Image2}) {
        view->setZoom(0);
        view->fit();
    }
}

void TFPrev::ZoomInClick()
{
    Image->setZoom(Image->zoom() + kZoomStep);
    // isVisibleTo(this) is false when Image2 or its parent Panel1 is hidden, so after showOneView
    // only the main view zooms.
    if (Image2->isVisibleTo(this))
        Image2->setZoom(Image2->zoom() + kZoomStep);
}

void TFPrev::ZoomOutClick()
{
    Image->setZoom(Image->zoom() - kZoomStep);
    if (Image2->isVisibleTo(this))
        Image2->setZoom(Image2->zoom() - kZoomStep);
}

void TFPrev::DodajBtnClick()
{
    // Both views are cleared before closing, so the next showing starts empty.
    Image->clear();
    Image2->clear();
    close();
}

bool TFPrev::FormKeyDown(QKeyEvent* event)
{
    // Only Escape is consumed; any other key returns false.
    if (event->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}

void TFPrev::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first; arrange then lays the widgets out for the new size.
    zk::Form::resizeEvent(event);
    arrange();
}

TFPrev* FPrev = nullptr;
