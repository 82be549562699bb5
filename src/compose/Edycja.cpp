/*
 * Builds and runs the photo editor window. The photo comes from the current item of the host's
 * list: the designer's when it opened the editor, else the format window's. It is loaded on
 * activation into edit_, and display_ holds a copy no larger than the screen for Image. Each
 * change goes through edit_.beginOp and finishOp and runs its pixel work in runWork. busy_ is set
 * meanwhile, and handlers that check it ignore presses. undoDisplay_ keeps the screen copy
 * belonging to the undo state. Three layouts switch the visible controls: tools, crop and red-eye.
 * Leaving with changes writes a JPEG copy into Temp and points the list item at it.
 */
#include "compose/Edycja.h"
#include "compose/rules/RedEye.h"

#include "lab/rules/LabHosts.h"
#include "order/rules/FolderScan.h"
#include "order/rules/Opis.h"
#include "order/rules/Order.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/image/ExifThumbnail.h"
#include "platform/image/Resample.h"
#include "platform/ui/Aside.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Pictures.h"
#include "widgets/Wcbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <initializer_list>
#include <utility>

using compose::Channel;
using compose::EditOp;

namespace {

constexpr unsigned kWindowColour = 0xD1D3D4;
constexpr unsigned kNavy = 0x800000;
constexpr unsigned kRed = 0x0000FF;
// The JPEG quality of every saved copy, passed to a writer set through setPhotoWriter as well as
// to saveJpeg.
constexpr int kJpegQuality = 95;
// How often the window looks at the progress of running work, in milliseconds.
constexpr int kProgressTick = 15;

const char* const kCalibrationNote =
    "Różnice kolorów widzianych na monitorze i zdjęciu mogą wynikać ze złej kalibracji monitora.";

// A function-local static shared by every TFEdit and set through setPhotoWriter. While it is
// empty, save falls back to saveJpeg.
TFEdit::PhotoWriter& photoWriter()
{
    static TFEdit::PhotoWriter writer;
    return writer;
}

// When set, it runs inside runWork's work lambda, before every piece of editor work.
std::function<void()>& workHook()
{
    static std::function<void()> hook;
    return hook;
}

QLabel* navyLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = arialLabel(parent, name, text, 11, false, zk::fromBgr(kNavy));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A picture button with its caption in a label beside it.
QWidget* besideLabel(QWidget* parent, TWCButton* button, QLabel* label)
{
    // Reparents both widgets into one row. The label takes the stretch, so the button keeps its
    // own width.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    button->setParent(row);
    label->setParent(row);
    h->addWidget(button);
    h->addWidget(label, 1);
    return row;
}

} // namespace

void TFEdit::setPhotoWriter(PhotoWriter writer)
{
    photoWriter() = std::move(writer);
}

void TFEdit::setWorkHook(std::function<void()> hook)
{
    workHook() = std::move(hook);
}

// The edition is copied into PriceVariant and LabBrand here. showLayout reads PriceVariant for
// sepia, and LogoClick reads LabBrand for help pages.
TFEdit::TFEdit(EditorEdition edition, QWidget* parent)
    : zk::Form(parent), PriceVariant(edition.PriceVariant), LabBrand(edition.LabBrand)
{
    setObjectName("FEdit");
    setWindowTitle(QStringLiteral("Edycja"));
    // A title bar without the system menu and the close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(800, 600);
    fillWith(this, kWindowColour);
    // Must run before showLayout, which touches widgets that buildLayout creates.
    buildLayout();
    // The edition switch: sepia only in price variant 0; the colour tools always.
    showLayout(Layout::Tools);
    resize(1024, 768);
    centerOnScreen();
}

TFEdit::~TFEdit() = default;

void TFEdit::buildLayout()
{
    auto* root = new QGridLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setHorizontalSpacing(10);
    root->setVerticalSpacing(6);

    // Spans the photo and loupe columns of the top row, above the photo.
    Label15 = arialLabel(this, "Label15", QString::fromUtf8(kCalibrationNote), 13, true, zk::fromBgr(kRed));
    Label15->setAlignment(Qt::AlignCenter);
    Label15->setWordWrap(true);
    root->addWidget(Label15, 0, 0, 1, 2);

    Logo = new TWCButton(this);
    Logo->setObjectName("Logo");
    Logo->setPicFrom(logoPicture());
    Logo->setPicTo(logoPicture());
    Logo->setPicDown(logoPicture());
    Logo->setFixedSize(100, 100);
    root->addWidget(Logo, 0, 2, Qt::AlignRight | Qt::AlignTop);

    // The loupe panel: left, lower part.
    Border2 = new QWidget(this);
    Border2->setObjectName("Border2");
    Border2->setFixedWidth(250);
    Border2->setStyleSheet("#Border2 { border: 1px solid grey; }");
    auto* loupe = new QVBoxLayout(Border2);
    loupe->setContentsMargins(1, 1, 1, 1);
    loupe->setSpacing(0);
    Panel2 = new QWidget(Border2);
    Panel2->setObjectName("Panel2");
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    // Uses compose::kLoupeZoom and a fixed height of 180 inside the 250-wide loupe panel.
    Prev = new compose::LoupeView(Panel2);
    Prev->setObjectName("Prev");
    Prev->setZoom(compose::kLoupeZoom);
    Prev->setFixedHeight(180);
    p2->addWidget(Prev);
    Panel1 = new QWidget(Border2);
    Panel1->setObjectName("Panel1");
    fillWith(Panel1, kWindowColour);
    auto* p1 = new QHBoxLayout(Panel1);
    AnulujBtn = pictureButton(Panel1, "AnulujBtn", "znak nie");
    ZatwierdzBtn = pictureButton(Panel1, "ZatwierdzBtn", "znak tak");
    p1->addWidget(besideLabel(Panel1, AnulujBtn, navyLabel(Panel1, "AnulujLab", QStringLiteral("anuluj"))));
    p1->addWidget(besideLabel(Panel1, ZatwierdzBtn, navyLabel(Panel1, "ZatwierdzLab", QString::fromUtf8("zatwierdź"))));
    loupe->addWidget(Panel2);
    loupe->addWidget(Panel1);
    loupe->addStretch(1);
    // Covers rows 1 and 2 of the first column and is aligned to the bottom, so the loupe panel
    // sits beside the lower part of the photo.
    root->addWidget(Border2, 1, 0, 2, 1, Qt::AlignBottom);

    // The photo with the status panel under it.
    Border1 = new QWidget(this);
    Border1->setObjectName("Border1");
    auto* b1 = new QVBoxLayout(Border1);
    b1->setContentsMargins(0, 0, 0, 0);
    b1->setSpacing(2);
    Image = new compose::EditView(Border1);
    Image->setObjectName("Image");
    Image->setBackground(zk::fromBgr(kWindowColour));
    // Watched for resizes, so that eventFilter can fit the photo again whenever the view changes
    // size.
    Image->installEventFilter(this);
    b1->addWidget(Image, 1);
    Panel14 = new QWidget(Border1);
    Panel14->setObjectName("Panel14");
    auto* p14 = new QVBoxLayout(Panel14);
    p14->setContentsMargins(0, 0, 0, 0);
    p14->setSpacing(1);
    BarMulti = new QProgressBar(Panel14);
    BarMulti->setObjectName("BarMulti");
    BarMulti->setRange(0, 100);
    BarMulti->setValue(0);
    BarMulti->setTextVisible(false);
    BarMulti->setFixedHeight(10);
    FileLab = arialLabel(Panel14, "FileLab", QString(), 12, true, zk::fromBgr(kRed));
    FileLab->setAlignment(Qt::AlignCenter);
    FileLab->setMinimumHeight(16);
    p14->addWidget(BarMulti);
    p14->addWidget(FileLab);
    b1->addWidget(Panel14);
    root->addWidget(Border1, 1, 1);
    root->setRowStretch(1, 1);
    // Row 1 and column 1 take all the extra space, so the photo grows with the window while the
    // side columns keep their widths.
    root->setColumnStretch(1, 1);

    // The tools beside the photo.
    auto* side = new QWidget(this);
    side->setObjectName("ToolColumn");
    auto* s = new QVBoxLayout(side);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(6);
    // References to the member pointers let one loop create each tool's button and label and store
    // them directly in their members.
    struct Tool {
        TWCButton*& button;
        QLabel*& label;
        const char* name;
        const char* face;
        const char* caption;
    };
    const Tool tools[] = {
        {EZ180, EZ180Lab, "EZ180", "znak obrót o 180", "obrót o 180"},
        {EZ90, EZ90Lab, "EZ90", "znak obrót o 90", "obrót o 90"},
        {Kadr, KadrLab, "Kadr", "znak kadrowanie", "kadrowanie"},
        {Redukcja, RedukcjaLab, "Redukcja", "znak redukcja", "redukcja\nczerwonych oczu"},
        {BW, BWLab, "BW", "znak B&W", "B&W"},
        {Sepia, SepiaLab, "Sepia", "znak sepia", "sepia"},
    };
    for (const Tool& t : tools) {
        t.button = pictureButton(side, t.name, QString::fromUtf8(t.face));
        // The label's object name is the button's name with Lab appended; for EZ180 it is
        // EZ180Lab.
        t.label = navyLabel(side, (QString(t.name) + "Lab").toUtf8().constData(), QString::fromUtf8(t.caption));
        s->addWidget(besideLabel(side, t.button, t.label));
    }
    s->addStretch(1);
    WrocBtn = pictureButton(side, "WrocBtn", "znak wróć");
    WrocLab = navyLabel(side, "WrocLab", QString::fromUtf8("wróć"));
    DalejBtn = pictureButton(side, "DalejBtn", "znak dalej");
    DalejLab = navyLabel(side, "DalejLab", QStringLiteral("dalej"));
    s->addWidget(besideLabel(side, WrocBtn, WrocLab));
    s->addWidget(besideLabel(side, DalejBtn, DalejLab));
    root->addWidget(side, 1, 2, 2, 1);

    // Under the photo: the colour tools, undo and reset; the crop panel covers them.
    auto* under = new QWidget(this);
    under->setObjectName("UnderPhoto");
    auto* u = new QGridLayout(under);
    u->setContentsMargins(0, 0, 0, 0);
    ColourTools = new QWidget(under);
    ColourTools->setObjectName("ColourTools");
    auto* ct = new QHBoxLayout(ColourTools);
    ct->setContentsMargins(0, 0, 0, 0);
    ct->setSpacing(14);
    // Each column stacks a plus button, a counter or caption label, and a minus button, all
    // centred.
    auto column = [&](TWCButton*& upper, const char* upperName, TWCButton*& lower, const char* lowerName,
                      QLabel*& between, const char* betweenName, const QString& text) {
        auto* col = new QWidget(ColourTools);
        auto* v = new QVBoxLayout(col);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        upper = pictureButton(col, upperName, "plus");
        lower = pictureButton(col, lowerName, "minus");
        between = navyLabel(col, betweenName, text);
        between->setAlignment(Qt::AlignCenter);
        v->addWidget(upper, 0, Qt::AlignHCenter);
        v->addWidget(between, 0, Qt::AlignHCenter);
        v->addWidget(lower, 0, Qt::AlignHCenter);
        ct->addWidget(col);
    };
    // Going by the connections below, the first three columns step the red, green and blue
    // channels, with counters starting at 0. The last three raise or lower brightness, contrast
    // and saturation.
    column(EZButton7, "EZButton7", EZButton4, "EZButton4", L1, "L1", "0");
    column(EZButton8, "EZButton8", EZButton5, "EZButton5", L2, "L2", "0");
    column(EZButton17, "EZButton17", EZButton18, "EZButton18", L3, "L3", "0");
    column(EZButton11, "EZButton11", EZButton14, "EZButton14", JasnoscLab, "JasnoscLab", QString::fromUtf8("jasność"));
    column(EZButton12, "EZButton12", EZButton15, "EZButton15", KontrastLab, "KontrastLab", QStringLiteral("kontrast"));
    column(EZButton13, "EZButton13", EZButton16, "EZButton16", NasycenieLab, "NasycenieLab",
           QStringLiteral("nasycenie"));
    // The channel counters in their channel's colour.
    for (auto [label, colour] :
         {std::pair{L1, QColor(0xC0, 0, 0)}, {L2, QColor(0, 0x80, 0)}, {L3, QColor(0, 0, 0xC0)}}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colour);
        label->setPalette(pal);
        label->setMinimumWidth(30);
    }
    CofnijBtn = pictureButton(under, "CofnijBtn", "znak cofnij");
    CofnijLab = navyLabel(under, "CofnijLab", QStringLiteral("cofnij"));
    Reset = pictureButton(under, "Reset", "znak reset");
    ResetLab = navyLabel(under, "ResetLab", QStringLiteral("reset"));
    auto* tail = new QHBoxLayout;
    tail->addWidget(ColourTools);
    tail->addSpacing(30);
    tail->addWidget(CofnijBtn);
    tail->addWidget(CofnijLab);
    tail->addSpacing(10);
    tail->addWidget(Reset);
    tail->addWidget(ResetLab);
    tail->addStretch(1);
    u->addLayout(tail, 0, 0);

    Panel3 = new QWidget(under);
    Panel3->setObjectName("Panel3");
    fillWith(Panel3, kWindowColour);
    auto* p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    WCButton3 = pictureButton(Panel3, "WCButton3", "pomniejsz");
    WCButton2 = pictureButton(Panel3, "WCButton2", QString::fromUtf8("powiększ"));
    p3->addWidget(besideLabel(Panel3, WCButton3, navyLabel(Panel3, "PomniejszLab", QStringLiteral("pomniejsz"))));
    p3->addWidget(besideLabel(Panel3, WCButton2, navyLabel(Panel3, "PowiekszLab", QString::fromUtf8("powiększ"))));
    auto* arrows = new QWidget(Panel3);
    auto* ag = new QGridLayout(arrows);
    ag->setContentsMargins(0, 0, 0, 0);
    ag->setSpacing(1);
    WCButton8 = pictureButton(arrows, "WCButton8", QString::fromUtf8("znak w lewo"));
    WCButton10 = pictureButton(arrows, "WCButton10", QString::fromUtf8("znak w górę"));
    WCButton7 = pictureButton(arrows, "WCButton7", QString::fromUtf8("znak w dół"));
    WCButton9 = pictureButton(arrows, "WCButton9", QString::fromUtf8("znak w prawo"));
    ag->addWidget(WCButton10, 0, 1);
    ag->addWidget(WCButton8, 1, 0);
    ag->addWidget(WCButton9, 1, 2);
    ag->addWidget(WCButton7, 2, 1);
    ag->addWidget(navyLabel(arrows, "PrzesunLab", QString::fromUtf8("przesuń pole kadrowania")), 3, 0, 1, 3);
    p3->addWidget(arrows);
    WCButton6 = pictureButton(Panel3, "WCButton6", QString::fromUtf8("znak obrót o 90"));
    WCButton5 = pictureButton(Panel3, "WCButton5", "znak nie");
    WCButton4 = pictureButton(Panel3, "WCButton4", "znak tak");
    p3->addWidget(besideLabel(Panel3, WCButton6, navyLabel(Panel3, "ObrotRamkiLab", QString::fromUtf8("obrót o 90"))));
    p3->addWidget(besideLabel(Panel3, WCButton5, navyLabel(Panel3, "AnulujKadrLab", QStringLiteral("anuluj"))));
    p3->addWidget(
        besideLabel(Panel3, WCButton4, navyLabel(Panel3, "ZatwierdzKadrLab", QString::fromUtf8("zatwierdź"))));
    p3->addStretch(1);
    u->addWidget(Panel3, 0, 0); // the same cell: over the tools
    // raise puts the crop panel above the tools in the shared cell; showLayout shows it only in
    // crop mode.
    Panel3->raise();
    root->addWidget(under, 2, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // While a stepping button is held, Timer1Timer repeats the step chosen by RepeatMode every 10
    // ms.
    Timer1->setInterval(10);

    connect(EZ180, &TWCButton::OnClick, this, &TFEdit::IAeverButton5Click);
    connect(EZ90, &TWCButton::OnClick, this, &TFEdit::IAeverButton6Click);
    connect(BW, &TWCButton::OnClick, this, &TFEdit::IAeverButton2Click);
    connect(Sepia, &TWCButton::OnClick, this, &TFEdit::IAeverButton3Click);
    connect(EZButton11, &TWCButton::OnClick, this, &TFEdit::IAeverButton13Click);
    connect(EZButton14, &TWCButton::OnClick, this, &TFEdit::IAeverButton18Click);
    connect(EZButton12, &TWCButton::OnClick, this, &TFEdit::IAeverButton14Click);
    connect(EZButton15, &TWCButton::OnClick, this, &TFEdit::IAeverButton17Click);
    connect(EZButton13, &TWCButton::OnClick, this, &TFEdit::IAeverButton15Click);
    connect(EZButton16, &TWCButton::OnClick, this, &TFEdit::IAeverButton16Click);
    connect(EZButton7, &TWCButton::OnClick, this, &TFEdit::IAeverButton7Click);
    connect(EZButton4, &TWCButton::OnClick, this, &TFEdit::IAeverButton10Click);
    connect(EZButton8, &TWCButton::OnClick, this, &TFEdit::IAeverButton8Click);
    connect(EZButton5, &TWCButton::OnClick, this, &TFEdit::IAeverButton11Click);
    connect(EZButton17, &TWCButton::OnClick, this, &TFEdit::IAeverButton9Click);
    connect(EZButton18, &TWCButton::OnClick, this, &TFEdit::IAeverButton12Click);
    connect(CofnijBtn, &TWCButton::OnClick, this, &TFEdit::IAeverButton19Click);
    connect(Reset, &TWCButton::OnClick, this, &TFEdit::IAeverButton21Click);
    connect(DalejBtn, &TWCButton::OnClick, this, &TFEdit::DalejBtnClick);
    connect(WrocBtn, &TWCButton::OnClick, this, &TFEdit::WrocBtnClick);
    connect(Logo, &TWCButton::OnClick, this, &TFEdit::LogoClick);

    // Crop mode: the six stepping buttons repeat while held, the release stops them.
    connect(Kadr, &TWCButton::OnClick, this, &TFEdit::IAeverButton22Click);
    // One member pointer per button: the click steps once and the press starts the repeat. Every
    // release goes to PRMouseUp, which stops the timer whichever button it came from.
    const struct {
        TWCButton* button;
        void (TFEdit::*click)();
        void (TFEdit::*down)();
    } steppers[] = {
        {WCButton3, &TFEdit::SizeDownClick, &TFEdit::SizeDownMouseDown},
        {WCButton2, &TFEdit::SizeUPClick, &TFEdit::SizeUPMouseDown},
        {WCButton8, &TFEdit::LEClick, &TFEdit::LEMouseDown},
        {WCButton10, &TFEdit::UPClick, &TFEdit::UPMouseDown},
        {WCButton7, &TFEdit::DOClick, &TFEdit::DOMouseDown},
        {WCButton9, &TFEdit::PRClick, &TFEdit::PRMouseDown},
    };
    for (const auto& s : steppers) {
        connect(s.button, &TWCButton::OnClick, this, s.click);
        connect(s.button, &TWCButton::OnMouseDown, this, s.down);
        connect(s.button, &TWCButton::OnMouseUp, this, &TFEdit::PRMouseUp);
    }
    connect(Timer1, &QTimer::timeout, this, &TFEdit::Timer1Timer);
    connect(WCButton6, &TWCButton::OnClick, this, &TFEdit::BSMorphButton30Click);
    connect(WCButton5, &TWCButton::OnClick, this, &TFEdit::BSMorphButton22Click);
    connect(WCButton4, &TWCButton::OnClick, this, &TFEdit::ZatwierdzBtnClick);
    // Before a drag, both handlers reapply the crop ratio, and ImageSelectionChanging may put a
    // whole-photo frame in place before the first move.
    connect(Image, &compose::EditView::frameChanging, this, [this] {
        ImageBeforeSelectionChange();
        ImageSelectionChanging();
    });
    connect(Image, &compose::EditView::frameChanged, this, &TFEdit::ImageSelectionChange);

    // Red-eye mode.
    connect(Redukcja, &TWCButton::OnClick, this, &TFEdit::IAeverButton4Click);
    connect(AnulujBtn, &TWCButton::OnClick, this, &TFEdit::BSMorphButton9Click);
    // Shared with the crop panel's confirm button. ZatwierdzBtnClick cuts only in the crop layout
    // and otherwise just leaves the mode.
    connect(ZatwierdzBtn, &TWCButton::OnClick, this, &TFEdit::ZatwierdzBtnClick);
    connect(Image, &compose::EditView::pointerMoved, this, &TFEdit::ImageMouseMove);
    connect(Image, &compose::EditView::clicked, this, &TFEdit::ImageClick);
    connect(Prev, &compose::LoupeView::pressed, this, &TFEdit::PrevMouseDown);
    connect(Prev, &compose::LoupeView::moved, this, &TFEdit::PrevMouseMove);
    connect(Prev, &compose::LoupeView::released, this, &TFEdit::PrevMouseUp);
    connect(Prev, &compose::LoupeView::entered, this, &TFEdit::PrevMouseEnter);
    connect(Prev, &compose::LoupeView::left, this, &TFEdit::PrevMouseLeave);
}

void TFEdit::showLayout(Layout layout)
{
    layout_ = layout;
    const bool tools = layout == Layout::Tools;
    for (QWidget* w :
         std::initializer_list<QWidget*>{EZ180, EZ180Lab, EZ90, EZ90Lab, Kadr, KadrLab, Redukcja, RedukcjaLab, WrocBtn,
                                         WrocLab, BW, BWLab, DalejBtn, DalejLab, ColourTools, ResetLab})
        w->setVisible(tools);
    // Sepia only in price variant 0.
    Sepia->setVisible(tools && PriceVariant == 0);
    SepiaLab->setVisible(tools && PriceVariant == 0);
    // Undo stays in place in every mode (the crop panel covers it); reset hides for red eyes.
    CofnijBtn->setVisible(true);
    CofnijLab->setVisible(layout != Layout::Crop);
    Reset->setVisible(layout != Layout::RedEye);
    // The crop panel shows only in crop mode and the loupe panel only in red-eye mode. LogoClick
    // and ImageMouseMove check whether Border2 is hidden to tell when red-eye mode is on.
    Panel3->setVisible(layout == Layout::Crop);
    Border2->setVisible(layout == Layout::RedEye);
}

// --- the list and its current item ----------------------------------------------------------

EditorHost* TFEdit::listHost() const
{
    // The designer's list when it opened the editor, else the format window's.
    return FromDesigner && Designer ? Designer : FormatWindow;
}

zk::ThumbList* TFEdit::list() const
{
    // Null when there is no host, and then every caller sees no current item.
    EditorHost* host = listHost();
    return host ? host->editorList() : nullptr;
}

int TFEdit::currentItem() const
{
    zk::ThumbList* l = list();
    if (!l)
        return -1;
    const int i = l->selectedIndex();
    // An index outside the list, including -1 for no selection, counts as no photo.
    return i >= 0 && i < l->count() ? i : -1;
}

// --- showing, loading, closing -------------------------------------------------------------

void TFEdit::FormShow()
{
    // Each show starts clean: no change recorded, no painting, no repeat, zero counter labels and
    // the tool layout.
    Modified = false;
    Painting = false;
    RepeatMode = 0;
    L1->setText("0");
    L2->setText("0");
    L3->setText("0");
    showLayout(Layout::Tools);
}

void TFEdit::FormActivate()
{
    FileLab->clear();
    BarMulti->setValue(0);
    // Maximised; without a window manager the screen's free area does the same.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // The photo is loaded each time FormActivate runs, wrapped by zk::guarded.
    zk::guarded("FEdit.FormActivate", [this] { loadPhoto(false); });
}

// Loads the current item's file in runWork and makes the screen copy in the same work. A reset
// replaces the edit state and marks it changed. A normal load starts fresh and counts as changed
// only when levels were applied now.
bool TFEdit::loadPhoto(bool forReset)
{
    zk::ThumbList* l = list();
    const int i = currentItem();
    if (i < 0) {
        qWarning("FEdit: no photo to edit");
        return false;
    }
    const QString file = l->fileName(i);
    // The order's list only: the automatic levels, unless the file already carries them.
    const TOpis* opis =
        listHost()->editorItemsHaveOpis() && !(FromDesigner && Designer) ? l->payload<TOpis>(i) : nullptr;
    // True only for an order item that wants automatic levels and does not have them baked in yet.
    // If they are already baked, level is false, but AutoLevelsApplied below still becomes true.
    const bool level = opis && opis->WantAutoLevels && !opis->AutoLevelsBaked;
    std::optional<QImage> photo;
    QImage shown;
    const QSize box = displayBox();
    // The lambda captures by reference, so photo and shown are read after runWork returns. The
    // percent goes to 50 after the load and to 100 after the screen copy.
    runWork([&](std::atomic<int>& percent) {
        photo = compose::LoadEditPhoto(file, level);
        percent = 50;
        if (photo)
            shown = displayCopy(*photo, box);
        percent = 100;
    });
    if (!photo) {
        zk::ShowMessage(QString::fromUtf8("Nieprawidłowy plik."));
        return false;
    }
    // Kept for save, which marks the item's levels as baked only when they are in the pixels.
    AutoLevelsApplied = level || (opis && opis->AutoLevelsBaked);
    display_ = shown;
    if (forReset) {
        edit_.reset(std::move(*photo));
        Modified = true;
    } else {
        edit_.load(std::move(*photo), level);
        if (level)
            Modified = true;
    }
    showPhoto();
    return true;
}

// The size of the whole screen, or 1920 by 1200 when the window has no screen.
QSize TFEdit::displayBox() const
{
    const QScreen* s = screen();
    return s ? s->size() : QSize(1920, 1200);
}

// Returns the photo itself when it fits, otherwise a linear resample that keeps the aspect ratio.
// For example, 4000×3000 into a 1920×1200 box gives 1600×1200. A failed resample falls back to the
// full photo.
QImage TFEdit::displayCopy(const QImage& photo, QSize box)
{
    if (photo.width() <= box.width() && photo.height() <= box.height())
        return photo;
    const QImage reduced =
        zk::resample(photo, photo.size().scaled(box, Qt::KeepAspectRatio), zk::ResampleKernel::Linear);
    return reduced.isNull() ? photo : reduced;
}

void TFEdit::showPhoto()
{
    // The view gets the screen copy along with the photo's real size, so its photo coordinates
    // stay in full-size pixels.
    Image->setImage(display_.isNull() ? edit_.photo() : display_, edit_.photo().size());
    Image->fit();
}

void TFEdit::showCounters()
{
    L1->setText(QString::number(edit_.counter(Channel::Red)));
    L2->setText(QString::number(edit_.counter(Channel::Green)));
    L3->setText(QString::number(edit_.counter(Channel::Blue)));
}

void TFEdit::FormClose(zk::CloseAction& action)
{
    // Nothing closes the window in the middle of its work.
    if (busy_)
        action = zk::CloseAction::None;
}

void TFEdit::hideEvent(QHideEvent* event)
{
    zk::Form::hideEvent(event);
    // Closing, whatever closed the window: the view and the undo state emptied.
    if (!event->spontaneous() && !busy_) {
        Timer1->stop();
        Image->setFrameTool(false);
        Image->setFrame(std::nullopt);
        Prev->clearPicture();
        Image->clear();
        edit_.clear();
        display_ = QImage();
        undoDisplay_ = QImage();
    }
}

bool TFEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Posted with a zero-delay timer, so the fit happens after the resize has been handled rather
    // than inside the event.
    if (watched == Image && event->type() == QEvent::Resize && !Image->isEmpty())
        QTimer::singleShot(0, Image, [this] { Image->fit(); });
    return zk::Form::eventFilter(watched, event);
}

// Ends a modal run through the modal result; a window shown without a modal loop is hidden
// instead.
void TFEdit::closeEditor()
{
    setModalResult(zk::mrOk);
    if (!inModalLoop())
        hide();
}

// --- running work ---------------------------------------------------------------------------

void TFEdit::ProcProgress(int percent)
{
    // Values above 96 show as an empty bar, so 97 to 100 read as 0. The final 100 that runWork
    // sends therefore clears the bar.
    BarMulti->setValue(percent > 96 ? 0 : percent);
}

// Runs the work through zk::RunAside, with a tick that copies percent into the bar every
// kProgressTick milliseconds. busy_ stays set for the whole run.
void TFEdit::runWork(const std::function<void(std::atomic<int>& percent)>& work)
{
    busy_ = true;
    std::atomic<int> percent{0};
    std::exception_ptr failure;
    zk::AsideWait progress;
    progress.tick = [&] { ProcProgress(percent.load()); };
    progress.tickMs = kProgressTick;
    // The window keeps painting and answering; its handlers refuse presses while busy.
    try {
        zk::RunAside(
            [&] {
                // The hook runs on the same path as the work, right before it.
                if (const auto& hook = workHook())
                    hook();
                work(percent);
            },
            progress);
    } catch (...) {
        // The exception is held until the bar is reset and busy_ is cleared, then rethrown. A
        // failure therefore never leaves the window stuck busy.
        failure = std::current_exception();
    }
    ProcProgress(100);
    busy_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

void TFEdit::operation(EditOp op)
{
    // Ignored while work is running or when no photo is loaded.
    if (busy_ || edit_.photo().isNull())
        return;
    zk::guarded("FEdit.operation", [&] {
        FileLab->setText(compose::EditOpStatus(op));
        const QImage source = edit_.beginOp();
        undoDisplay_ = display_;
        QImage result;
        QImage shown;
        const QSize box = displayBox();
        runWork([&](std::atomic<int>& percent) {
            result = compose::ApplyEditOp(source, op, {0, &percent});
            shown = displayCopy(result, box);
        });
        // The screen copy is replaced only when a result came back. finishOp also receives the
        // op's number of quarter turns.
        if (!result.isNull())
            display_ = shown;
        edit_.finishOp(std::move(result), compose::EditOpQuarterTurns(op));
        Modified = true;
        showPhoto();
        FileLab->clear();
    });
}

void TFEdit::channelStep(Channel channel, int step)
{
    // ChannelStepActs decides from the channel's counter whether the step does anything. A step
    // that does not is dropped before any work starts or any undo state is touched.
    if (busy_ || edit_.photo().isNull() || !compose::ChannelStepActs(edit_.counter(channel), step))
        return;
    zk::guarded("FEdit.channelStep", [&] {
        const QImage source = edit_.beginOp();
        undoDisplay_ = display_;
        QImage result;
        QImage shown;
        const QSize box = displayBox();
        runWork([&](std::atomic<int>& percent) {
            result = compose::ApplyChannelStep(source, channel, step, {0, &percent});
            shown = displayCopy(result, box);
        });
        if (!result.isNull())
            display_ = shown;
        edit_.finishChannelStep(channel, step, std::move(result));
        Modified = true;
        showPhoto();
        // The counters are shown from edit_ after each step.
        showCounters();
    });
}

// --- the buttons ----------------------------------------------------------------------------

void TFEdit::IAeverButton5Click()
{
    // Each tool and colour button maps to one EditOp, and operation does the rest.
    operation(EditOp::TurnHalf);
}
void TFEdit::IAeverButton6Click()
{
    operation(EditOp::TurnQuarter);
}
void TFEdit::IAeverButton2Click()
{
    operation(EditOp::Grey);
}
void TFEdit::IAeverButton3Click()
{
    operation(EditOp::Sepia);
}
void TFEdit::IAeverButton13Click()
{
    operation(EditOp::Brighter);
}
void TFEdit::IAeverButton18Click()
{
    operation(EditOp::Darker);
}
void TFEdit::IAeverButton14Click()
{
    operation(EditOp::MoreContrast);
}
void TFEdit::IAeverButton17Click()
{
    operation(EditOp::LessContrast);
}
void TFEdit::IAeverButton15Click()
{
    operation(EditOp::MoreSaturation);
}
void TFEdit::IAeverButton16Click()
{
    operation(EditOp::LessSaturation);
}
void TFEdit::IAeverButton7Click()
{
    // kChannelStep up or down on one channel; channelStep drops any step its counter does not
    // allow.
    channelStep(Channel::Red, +compose::kChannelStep);
}
void TFEdit::IAeverButton10Click()
{
    channelStep(Channel::Red, -compose::kChannelStep);
}
void TFEdit::IAeverButton8Click()
{
    channelStep(Channel::Green, +compose::kChannelStep);
}
void TFEdit::IAeverButton11Click()
{
    channelStep(Channel::Green, -compose::kChannelStep);
}
void TFEdit::IAeverButton9Click()
{
    channelStep(Channel::Blue, +compose::kChannelStep);
}
void TFEdit::IAeverButton12Click()
{
    channelStep(Channel::Blue, -compose::kChannelStep);
}

// Undo also restores the screen copy kept with the undo state. Nothing changes when edit_ has
// nothing to undo.
void TFEdit::IAeverButton19Click()
{
    if (busy_)
        return;
    if (edit_.undo()) {
        display_ = undoDisplay_;
        showPhoto();
    }
}

void TFEdit::IAeverButton21Click()
{
    if (busy_)
        return;
    zk::guarded("FEdit.Reset", [this] {
        // Reset reloads the file from disk and shows the counters from the fresh edit state.
        if (loadPhoto(true)) {
            Modified = true;
            showCounters();
        }
    });
}

// --- saving and leaving -----------------------------------------------------------------------

bool TFEdit::save()
{
    // Writes the edit as a new JPEG in the Temp folder of the application's files and points the
    // list item at it. Every false comes after a message to the customer, so the caller keeps the
    // window open.
    zk::ThumbList* l = list();
    const int i = currentItem();
    if (i < 0)
        return true; // nothing to point at the copy: the window simply closes
    const QString source = l->fileName(i);
    const QString temp = zk::AppFile(QStringLiteral("Temp"));
    const QString failed = QString::fromUtf8("Nie udało się zapisać zmienionego zdjęcia w folderze Temp.");
    if (!QDir().mkpath(temp) || !QFileInfo(temp).isDir()) {
        zk::ShowMessage(failed);
        return false;
    }
    // Any entry takes a name, a dangling link too: the copy is never written through one.
    const auto path = compose::EditedCopyPath(temp, source, zk::TakenNames(temp));
    // Finding no free name for the copy is reported the same way as a folder that cannot be made.
    if (!path) {
        zk::ShowMessage(failed);
        return false;
    }
    const QImage photo = edit_.photo();
    // Pixels standing as in the file loaded keep its orientation; turned ones stand as the customer saw them.
    const int orientation = edit_.turned() ? 0 : zk::readJpegOrientation(source);
    bool written = false;
    runWork([&](std::atomic<int>& percent) {
        const PhotoWriter& writer = photoWriter();
        // A writer set through setPhotoWriter replaces saveJpeg and receives no orientation.
        written = writer ? writer(photo, kJpegQuality, *path) : zk::saveJpeg(photo, kJpegQuality, *path, orientation);
        percent = 100;
    });
    if (!written) {
        // The name was free: whatever the failed write left there is ours to remove.
        if (QFileInfo::exists(*path))
            QFile::remove(*path);
        zk::ShowMessage(failed);
        return false;
    }
    // The item now stands on the copy; its format, surface and copies stay.
    l->setFileName(i, *path);
    l->setCaption(i, zk::Caption::Bottom, QFileInfo(*path).fileName());
    const QImage thumb = MakeThumbnail(*path);
    // The thumbnail comes from the saved file. When none can be made, the edited pixels are scaled
    // to the scan box instead.
    l->setPicture(i, thumb.isNull() ? zk::scaledToFit(photo, kScanThumbBox) : thumb);
    l->setFullSize(i, photo.width(), photo.height());
    l->setSizeKnown(i, true);
    // Only the order's list carries TOpis payloads; the designer's items are left alone.
    if (!(FromDesigner && Designer)) {
        if (TOpis* opis = l->payload<TOpis>(i); opis && AutoLevelsApplied)
            opis->AutoLevelsBaked = true;
    }
    // The host is told last, once the item fully describes the copy.
    listHost()->editorSaved(i);
    return true;
}

void TFEdit::DalejBtnClick()
{
    if (busy_)
        return;
    // An unchanged photo just closes; a changed one closes only after a successful save.
    if (Modified) {
        bool saved = false;
        zk::guarded("FEdit.DalejBtnClick", [&] { saved = save(); });
        if (!saved)
            return; // the customer keeps the edit and may try again
    }
    closeEditor();
}

void TFEdit::WrocBtnClick()
{
    if (busy_)
        return;
    if (Modified) {
        // KeepQuestion decides whether to save. Without it the answer is cancel, so the changes
        // are dropped and the window closes.
        const int answer = KeepQuestion ? KeepQuestion() : zk::mrCancel;
        if (answer == zk::mrOk) {
            DalejBtnClick();
            return;
        }
    }
    closeEditor();
}

void TFEdit::LogoClick()
{
    EditorHost* host = FormatWindow;
    LabPage page = LabPage::EditorHelp;
    // Shows red-eye help while the loupe panel is visible, album help for a photo-book order, and
    // the editor's help otherwise. Without LabBrand it is always the editor's help. The service
    // kind is always asked of the format window.
    if (LabBrand && !Border2->isHidden())
        page = LabPage::RedEyeHelp;
    else if (LabBrand && host && host->editorServiceKind() == ServicePhotoBook)
        page = LabPage::EditorAlbumHelp;
    zk::OpenUrl(LabPageUrl(page, LabBrand));
}

// --- crop mode ------------------------------------------------------------------------------

void TFEdit::IAeverButton22Click()
{
    if (busy_ || edit_.photo().isNull())
        return;
    showLayout(Layout::Crop);
    // The undo state is saved on entry, so cancelling crop mode brings back the photo as it was.
    edit_.saveUndo();
    undoDisplay_ = display_;
    Image->setFrameTool(true);
    Image->setFrame(std::nullopt);
    const QSize size = edit_.photo().size();
    EditorHost* format = FormatWindow;
    const float held = format ? format->editorCropAspect() : 0.0f;
    // EnterCrop decides from the format window's held ratio, its forced mode, whether the designer
    // opened the editor and the photo size. It gives the forced flag, the ratio and the first
    // frame.
    const compose::CropEntry entry =
        compose::EnterCrop(held, format && format->editorForcedFormat(), FromDesigner, size.width(), size.height());
    cropForced_ = entry.forced;
    cropAspect_ = entry.aspect;
    // The ratio goes back to the format window, as its inversions do; the designer's
    // crop is none of the format window's business.
    if (format && !FromDesigner)
        format->setEditorCropAspect(cropAspect_);
    // Side handles are offered only when the ratio is not forced.
    Image->setSideHandles(!cropForced_);
    applyFrameRatio();
    Image->setFrame(entry.frame);
}

void TFEdit::applyFrameRatio()
{
    // The forced flag also serves as the view's aspect lock: a forced crop keeps cropAspect_ while
    // dragging, and a free one ignores it.
    Image->setKeepAspect(cropForced_);
    Image->setAspect(cropAspect_);
}

void TFEdit::ImageBeforeSelectionChange()
{
    applyFrameRatio();
}

void TFEdit::ImageSelectionChanging()
{
    applyFrameRatio();
    // A drag that starts without a frame: dynamic, the whole photo; forced, nothing
    // until the customer draws one.
    if (Image->frameTool() && !Image->frame() && !cropForced_) {
        const QSize size = edit_.photo().size();
        Image->setFrame(compose::CropFrame{0, 0, size.width(), size.height()});
    }
}

void TFEdit::ImageSelectionChange()
{
    applyFrameRatio();
}

// A step that yields no frame changes nothing. Moves pass their direction's repeat code (1 up, 2
// down, 3 left, 4 right). Size steps pass 0 and leave RepeatMode as the mouse-down handler set it.
void TFEdit::frameStep(const std::optional<compose::CropFrame>& moved, int repeat)
{
    if (!moved)
        return;
    Image->setFrame(*moved);
    if (repeat)
        RepeatMode = repeat;
}

void TFEdit::UPClick()
{
    if (const auto& f = Image->frame())
        frameStep(compose::MoveCropFrame(*f, compose::CropMove::Up, edit_.photo().width(), edit_.photo().height()), 1);
}

void TFEdit::DOClick()
{
    if (const auto& f = Image->frame())
        frameStep(compose::MoveCropFrame(*f, compose::CropMove::Down, edit_.photo().width(), edit_.photo().height()),
                  2);
}

void TFEdit::LEClick()
{
    if (const auto& f = Image->frame())
        frameStep(compose::MoveCropFrame(*f, compose::CropMove::Left, edit_.photo().width(), edit_.photo().height()),
                  3);
}

void TFEdit::PRClick()
{
    if (const auto& f = Image->frame())
        frameStep(compose::MoveCropFrame(*f, compose::CropMove::Right, edit_.photo().width(), edit_.photo().height()),
                  4);
}

void TFEdit::SizeDownClick()
{
    if (const auto& f = Image->frame())
        frameStep(compose::ShrinkCropFrame(*f, cropAspect_), 0);
}

void TFEdit::SizeUPClick()
{
    if (const auto& f = Image->frame())
        frameStep(compose::GrowCropFrame(*f, cropAspect_, edit_.photo().width()), 0);
}

// Each mouse-down handler picks its repeat code and starts Timer1.
void TFEdit::UPMouseDown()
{
    RepeatMode = 1;
    Timer1->start();
}
void TFEdit::DOMouseDown()
{
    RepeatMode = 2;
    Timer1->start();
}
void TFEdit::LEMouseDown()
{
    RepeatMode = 3;
    Timer1->start();
}
void TFEdit::PRMouseDown()
{
    RepeatMode = 4;
    Timer1->start();
}
void TFEdit::SizeDownMouseDown()
{
    RepeatMode = 5;
    Timer1->start();
}
void TFEdit::SizeUPMouseDown()
{
    RepeatMode = 6;
    Timer1->start();
}

void TFEdit::PRMouseUp()
{
    Timer1->stop();
}

void TFEdit::Timer1Timer()
{
    // Codes 1 to 6 match the mouse-down handlers; 0, as set in FormShow, repeats nothing.
    switch (RepeatMode) {
    case 1:
        UPClick();
        break;
    case 2:
        DOClick();
        break;
    case 3:
        LEClick();
        break;
    case 4:
        PRClick();
        break;
    case 5:
        SizeDownClick();
        break;
    case 6:
        SizeUPClick();
        break;
    default:
        break;
    }
}

// SwapCropFrame gives the new ratio and frame from the current frame, the ratio and the photo
// size. The ratio goes back to the format window unless the designer opened the editor.
void TFEdit::BSMorphButton30Click()
{
    const QSize size = edit_.photo().size();
    const compose::CropSwap swap = compose::SwapCropFrame(Image->frame(), cropAspect_, size.width(), size.height());
    cropAspect_ = swap.aspect;
    if (FormatWindow && !FromDesigner)
        FormatWindow->setEditorCropAspect(cropAspect_);
    Image->setAspect(cropAspect_);
    Image->setFrame(swap.frame);
}

// The common exit of crop and red-eye modes. It stops repeats and painting, turns off the frame
// tool and aspect lock, and drops the frame and the loupe's picture. It leaves the photo and the
// undo state as they are.
void TFEdit::leaveMode()
{
    Timer1->stop();
    Painting = false;
    Image->setFrameTool(false);
    Image->setKeepAspect(false);
    Image->setFrame(std::nullopt);
    Prev->clearPicture();
    showLayout(Layout::Tools);
}

void TFEdit::restoreUndo()
{
    if (edit_.undo()) {
        display_ = undoDisplay_;
        showPhoto();
    }
}

void TFEdit::ZatwierdzBtnClick()
{
    if (busy_)
        return;
    // A frame shrunk to no width or height cuts nothing, as no frame.
    const std::optional<compose::CropFrame> frame = Image->frame();
    if (layout_ == Layout::Crop && frame && frame->width() > 0 && frame->height() > 0 && !edit_.photo().isNull()) {
        const compose::CropFrame f = *frame;
        zk::guarded("FEdit.ZatwierdzBtnClick", [&] {
            const QImage source = edit_.beginOp();
            undoDisplay_ = display_;
            QImage result;
            QImage shown;
            const QSize box = displayBox();
            runWork([&](std::atomic<int>& percent) {
                // The copy takes the frame's corner and size in full-size photo pixels, the same
                // coordinates the view keeps.
                result = source.copy(f.x1, f.y1, f.width(), f.height());
                percent = 50;
                shown = displayCopy(result, box);
            });
            if (!result.isNull())
                display_ = shown;
            edit_.finishOp(std::move(result));
            showPhoto();
        });
    }
    // Confirm also ends red-eye mode, keeping the painted pixels; Modified is set either way.
    leaveMode();
    Modified = true;
}

void TFEdit::BSMorphButton22Click()
{
    if (busy_)
        return;
    leaveMode();
    // Cancel restores the state saved on entering the mode, undoing everything done in it.
    restoreUndo();
}

// --- red-eye mode ---------------------------------------------------------------------------

void TFEdit::IAeverButton4Click()
{
    if (busy_ || edit_.photo().isNull())
        return;
    showLayout(Layout::RedEye);
    // The loupe's own copy, the same size as the photo (shared until painted).
    Prev->setPicture(edit_.photo());
    Prev->setOffset({0, 0});
    // The loupe starts out following the pointer and not painting.
    LoupeFrozen = false;
    Painting = false;
    edit_.saveUndo();
    undoDisplay_ = display_;
}

void TFEdit::BSMorphButton9Click()
{
    if (busy_)
        return;
    leaveMode();
    restoreUndo();
}

void TFEdit::ImageMouseMove(QPointF photoPoint)
{
    if (Border2->isHidden() || LoupeFrozen)
        return;
    // Scrolls the loupe so that the photo pixel under the pointer sits near its middle.
    // LoupeOffset takes the floored pixel and the loupe's zoom.
    Prev->setOffset(compose::LoupeOffset(std::floor(photoPoint.x()), std::floor(photoPoint.y()), Prev->zoom()));
}

void TFEdit::ImageClick()
{
    // A click on the photo freezes the loupe, so the pointer can move onto it without scrolling
    // it; another click releases it.
    LoupeFrozen = !LoupeFrozen;
}

void TFEdit::PrevMouseDown(QPoint pixel)
{
    // A press paints at once; each following move paints while Painting stays true.
    Painting = true;
    PrevMouseMove(pixel);
}

void TFEdit::PrevMouseMove(QPoint pixel)
{
    if (!Painting || busy_ || Border2->isHidden() || edit_.photo().isNull())
        return;
    // paintGrey works on edit_'s photo and the loupe's picture at the pixel. showPainted treats
    // the block it returns as photo coordinates, and an empty block means there is nothing to
    // update.
    const QRect block = edit_.paintGrey(Prev->picture(), pixel.x(), pixel.y());
    if (block.isEmpty())
        return;
    Prev->pictureChanged();
    showPainted(block);
}

void TFEdit::PrevMouseUp()
{
    Painting = false;
}
void TFEdit::PrevMouseEnter()
{
    // Entering or leaving the loupe stops painting, so a drag that crossed its edge needs a new
    // press.
    Painting = false;
}
void TFEdit::PrevMouseLeave()
{
    Painting = false;
}

// Updates only the part of the screen copy under a painted block instead of rebuilding the whole
// copy.
void TFEdit::showPainted(const QRect& block)
{
    const QImage& photo = edit_.photo();
    if (display_.isNull() || display_.size() == photo.size()) {
        display_ = photo; // the view shows the photo itself
    } else {
        // A screen-sized copy: the display pixels over the block made again from
        // the photo, each the mean of the photo pixels it covers.
        const double sx = double(display_.width()) / photo.width();
        const double sy = double(display_.height()) / photo.height();
        // Scaled into display coordinates and widened to whole pixels. With sx 0.5, a block at x
        // 101 and 6 wide covers 50.5 to 53.5, which becomes display x 50 to 53.
        const QRect shown = QRectF(block.x() * sx, block.y() * sy, block.width() * sx, block.height() * sy)
                                .toAlignedRect()
                                .intersected(display_.rect());
        for (int dy = shown.top(); dy <= shown.bottom(); ++dy) {
            // Each display row covers photo rows y0 to y1 - 1, at least one of them. With sy 0.5,
            // display row 10 covers photo rows 20 and 21.
            const int y0 = std::min(int(dy / sy), photo.height() - 1);
            const int y1 = std::clamp(int(std::ceil((dy + 1) / sy)), y0 + 1, photo.height());
            // The pointer steps assume three bytes per pixel in both display_ and the photo.
            uchar* out = display_.scanLine(dy) + 3 * shown.left();
            for (int dx = shown.left(); dx <= shown.right(); ++dx, out += 3) {
                const int x0 = std::min(int(dx / sx), photo.width() - 1);
                const int x1 = std::clamp(int(std::ceil((dx + 1) / sx)), x0 + 1, photo.width());
                int sum[3] = {0, 0, 0};
                for (int y = y0; y < y1; ++y) {
                    const uchar* in = photo.constScanLine(y) + 3 * x0;
                    for (int x = x0; x < x1; ++x, in += 3)
                        sum[0] += in[0], sum[1] += in[1], sum[2] += in[2];
                }
                // Each channel gets the integer mean of the covered pixels; for example, four
                // pixels summing to 510 give 127.
                const int n = (y1 - y0) * (x1 - x0);
                for (int c = 0; c < 3; ++c)
                    out[c] = uchar(sum[c] / n);
            }
        }
    }
    // The view gets the updated copy with the photo's full size, so its coordinates stay in photo
    // pixels.
    Image->setImage(display_, photo.size());
}

TFEdit* FEdit = nullptr;
