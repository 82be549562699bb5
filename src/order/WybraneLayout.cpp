// The format window's layout: its controls built in code under their system
// names, the order list placed in it and bound to its handlers, and the sizes
// that follow the window.
#include "order/Wybrane.h"
#include "order/WybraneLook.h"

#include "platform/Colors.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Pictures.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace wybrane;

namespace {

// Gives a caption its shared look: horizontally centred, top-aligned and word-wrapped. A long text
// therefore wraps onto more lines instead of widening the fixed-width right panel. The colour
// defaults to kNavy and goes through zk::fromBgr like every other colour here.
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
    // The box has no margins and 1 pixel between the button and its label. Both are reparented to
    // the box before they are added. The button is centred and the label takes the full width, so
    // the box can go into any outer layout as one widget.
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

} // namespace

// Creates every control under its object name, assembles two parts and connects the controls'
// signals. The left column holds the note and logo, Prof, Border3 taking the spare height, and the
// formats beside the edit, back and next buttons. The right panel has a fixed width. Border3
// starts empty: the order list only arrives through adoptOrderList.
void TFWybrane::buildLayout()
{
    setMinimumSize(800, 591);
    fillWith(this, kWindowColour);
    const QColor navy = zk::fromBgr(kNavy);

    // The setup shared by the surface and format lists: single selection shown as a red frame,
    // list colour for the thumbnails and the view.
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
    // Prof and WymusBox are created and hidden at once, so code that reads or shows them always
    // finds a widget.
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
    // The slot takes the logo's present size. The event filter installed next makes eventFilter
    // copy any later change of the logo's size onto the slot.
    logoSlot_->setFixedSize(Logo->size());
    Logo->installEventFilter(this);
    Logo->setCursor(Qt::PointingHandCursor);

    Border3 = new QWidget(this);
    Border3->setObjectName("Border3");
    border3Layout_ = new QVBoxLayout(Border3);
    border3Layout_->setContentsMargins(0, 0, 0, 0);
    // Resizes of Border3 reach eventFilter, which runs Border3Resize and so recounts the order
    // list's columns.
    Border3->installEventFilter(this);

    Formaty =
        thumbList("Formaty", this, QSize(kFormatPictureSize.width(), kFormatPictureSize.height() + kCaptionHeight));
    // One row with the horizontal scroll bar always shown. The fixed height below is one cell
    // (picture plus caption) and 30 pixels more, so a single row stays in view.
    Formaty->setSingleRow(true);
    Formaty->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Formaty->setFixedHeight(kFormatPictureSize.height() + kCaptionHeight + 30);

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
    Papier =
        thumbList("Papier", Border4, QSize(kSurfacePictureSize.width(), kSurfacePictureSize.height() + kCaptionHeight));
    // One column of surfaces. The width is one picture, a gap on each side and 20 pixels more. The
    // height is four cells, each picture plus caption plus the 2-pixel vertical gap, and 6 pixels.
    // For instance, a picture 60 high with a caption of 20 gives 4 × 82 + 6 = 334.
    Papier->setGridColumns(1);
    Papier->setVerticalGap(2);
    Papier->setFixedSize(kSurfacePictureSize.width() + 2 * Papier->horizontalGap() + 20,
                         4 * (kSurfacePictureSize.height() + kCaptionHeight + 2) + 6);
    auto* b4 = new QVBoxLayout(Border4);
    b4->setContentsMargins(0, 0, 0, 0);
    b4->setSpacing(2);
    b4->addWidget(Label8);
    b4->addWidget(Papier, 0, Qt::AlignHCenter);
    // The surface panel starts hidden: nothing in this layout shows it.
    Border4->hide();

    Label6 = smallLabel(this, "Label6", QString::fromUtf8("ilość kopii"));
    Minus = pictureButton(this, "Minus", "minus");
    Plus = pictureButton(this, "Plus", "plus");
    // The copies field starts at "1" and takes at most three characters.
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
    // The CR LF in the text gives the caption a second line.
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
    // Stretch 1: Border3, and with it the order list, takes whatever height the note, Prof and the
    // bottom row leave.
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
    // The right panel keeps 230 pixels whatever the window's width, so only the left column grows
    // with the window.
    rightBox->setFixedWidth(230);
    rightBox->setLayout(right);
    // The margins are set after setLayout, on the same layout object the panel now holds.
    right->setContentsMargins(0, 0, 0, 0);

    // The root layout gives all spare width to the left column (stretch 1) and 6 pixels of margin
    // all round.
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->addLayout(left, 1);
    root->addWidget(rightBox);

    connect(Papier, &zk::ThumbList::imageSelect, this, &TFWybrane::PapierImageSelect);
    // imageClick passes an index that PapierClick does not take, so the lambda drops it; the same
    // holds for Formaty below.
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

// --- the order list ---------------------------------------------------------

void TFWybrane::adoptOrderList(zk::ThumbList* list)
{
    // Nothing to do for no list, or for the list already held. Going on would first release that
    // same list, leaving it hidden and without a parent.
    if (!list || list == Multi)
        return;
    // Only one list is held at a time: any earlier one is released before the new one takes its
    // place in Border3 and in Multi.
    if (Multi)
        releaseOrderList();
    Multi = list;
    list->setParent(Border3);
    border3Layout_->addWidget(list);

    // The list's events go to this window's handlers in place of any others,
    // as assigning an event handler replaces the one before.
    QObject::disconnect(list, &zk::ThumbList::imageSelect, nullptr, nullptr);
    // A null receiver removes every connection of each signal, whichever object made it, not just
    // this window's.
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
    // Only the buttons matter to MultiMouseMove; the modifiers and position are dropped.
    connect(list, &zk::ThumbList::mouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint&) { MultiMouseMove(buttons); });
    // A press and release without a drag gives the mouse its selecting back.
    connect(list, &zk::ThumbList::mouseUp, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint&) {
        if (button == Qt::LeftButton && Multi && !Multi->isDragging())
            Multi->setMouseSelection(true);
    });
    // accept is a reference the handler must set before the emit returns. A direct connection
    // keeps the handler inside the emit. itemDraw's painter, handed on the same way below, is
    // likewise only usable during the paint.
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
    // Counts the columns for the new list at once, without waiting for a resize.
    FormResize();
}

// Multi is cleared before anything else. The removal, hiding and reparenting can resize Border3,
// and the Border3Resize and FormResize this triggers then return at once instead of touching a
// list being taken out.
zk::ThumbList* TFWybrane::releaseOrderList()
{
    zk::ThumbList* list = Multi;
    if (!list)
        return nullptr;
    Multi = nullptr;
    list->viewport()->removeEventFilter(this);
    border3Layout_->removeWidget(list);
    // Removes every connection from the list to this window, including the lambdas made in
    // adoptOrderList, since they use this window as their context.
    disconnect(list, nullptr, this, nullptr);
    // The list leaves with mouse selection on, whatever state a drag left it in.
    list->setMouseSelection(true);
    list->hide();
    // Without a parent the list is no longer owned by Border3 or this window: destroying the
    // window does not destroy it, and the caller holds it from here.
    list->setParent(nullptr);
    return list;
}

// --- size -------------------------------------------------------------------------

void TFWybrane::FormResize()
{
    // With no order list there are no columns to count.
    if (!Multi)
        return;
    // Counted from the viewport (the scroll bar takes its share) and with the
    // gap before the first column, so the last column is never cut and no
    // horizontal scroll bar appears; drops use the same count.
    const int pitch = Multi->thumbSize().width() + Multi->horizontalGap();
    // A pitch of 0 would divide by zero, so the columns are left as they are.
    if (pitch > 0)
        Multi->setGridColumns(std::max(1, (Multi->viewport()->width() - Multi->horizontalGap()) / pitch));
}

// Border3's size only matters through the list inside it, so the same column count is rerun.
void TFWybrane::Border3Resize()
{
    FormResize();
}

void TFWybrane::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first; the columns are then recounted for the new size.
    zk::Form::resizeEvent(event);
    FormResize();
}

bool TFWybrane::eventFilter(QObject* watched, QEvent* event)
{
    // Three watched objects: Border3, the order list's viewport and the logo. Each resize leads
    // either to a column count or to the logo slot following the logo's size.
    if (watched == Border3 && event->type() == QEvent::Resize)
        Border3Resize();
    else if (Multi && watched == Multi->viewport() && event->type() == QEvent::Resize)
        FormResize();
    else if (watched == Logo && event->type() == QEvent::Resize)
        logoSlot_->setFixedSize(Logo->size());
    // Every event still goes on to the base filter; none is consumed here.
    return zk::Form::eventFilter(watched, event);
}
