/*
 * Builds the system's borderless dialogs from a DialogRow. The constructor fixes the window size
 * and fills it grey, insets a panel by kFrame on each side, adds the warning sign and red text
 * only when the row has text, and then adds one picture button per row entry. A click runs the
 * slot named in the button's handler by name, found at click time through QMetaObject; handlers_
 * pairs each button with that name. This lets button() and the test answers find a button by its
 * object name and replay the same handler without any user input.
 */
#include "widgets/Dialogs.h"

#include "platform/Colors.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Pictures.h"
#include "widgets/Wcbutton.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// Grey margin between the window's edge and the inner panel.
constexpr int kFrame = 2;

} // namespace

// The copy is changed in place and returned, so the argument stays as it was; "a\r\nb" becomes
// "a\nb", while a lone "\r" is left as it is.
QString shownText(const QString& systemText)
{
    QString text = systemText;
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

TBorderlessDialog::TBorderlessDialog(const DialogRow& row, QWidget* parent) : zk::Form(parent)
{
    setObjectName(row.name);
    setWindowTitle(row.caption);
    setBorderless(true);
    if (row.stayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedSize(row.size);
    fillWith(this, dialogcolours::kWindow);

    panel_ = new QWidget(this);
    panel_->setObjectName("Panel1");
    // For the small look (319 x 151) the panel sits at (2, 2) and is 315 x 147.
    panel_->setGeometry(kFrame, kFrame, row.size.width() - 2 * kFrame, row.size.height() - 2 * kFrame);
    fillWith(panel_, dialogcolours::kPanel);
    enableDrag(panel_);

    if (!row.text.isEmpty()) {
        auto* sign = new QLabel(panel_);
        sign->setObjectName("Image1");
        sign->setPixmap(QPixmap::fromImage(warningPicture()));
        sign->setGeometry(10, 10, 29, 28);
        // The text starts at x 48, just right of the 29-pixel sign, and keeps a 10-pixel right
        // margin: 315 - 58 gives a width of 257.
        QLabel* text = addLabel("Label1", shownText(row.text), QRect(48, 10, panel_->width() - 58, 52),
                                zk::fromBgr(dialogcolours::kRed), 13);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (const DialogButton& b : row.buttons)
        addButton(b);
}

QLabel* TBorderlessDialog::addLabel(const QString& name, const QString& text, const QRect& geometry,
                                    const QColor& colour, int pixelSize, bool bold)
{
    auto* label = arialLabel(panel_, name, text, pixelSize, bold, colour);
    label->setGeometry(geometry);
    return label;
}

void TBorderlessDialog::addButton(const DialogButton& spec)
{
    auto* b = new TWCButton(panel_);
    b->setObjectName(spec.control);
    applyFaces(b, spec.face);
    b->move(spec.pos);
    b->setVisible(spec.visible);
    handlers_.append({b, spec.handler});
    // The handler name is copied into the lambda and looked up only when clicked, so a misspelt
    // slot shows up as a warning at click time, not at construction.
    connect(b, &TWCButton::OnClick, this, [this, handler = spec.handler] {
        if (!QMetaObject::invokeMethod(this, handler.constData(), Qt::DirectConnection))
            qWarning("%s: no handler %s", qPrintable(objectName()), handler.constData());
    });
    if (!spec.label.isEmpty()) {
        // The label is 60 pixels wider than the button and starts 30 to its left, so it is centred
        // under the button, one pixel below it.
        const int w = b->width() + 60;
        QLabel* label = addLabel(spec.control + "Lab", shownText(spec.label),
                                 QRect(spec.pos.x() - 30, spec.pos.y() + b->height() + 1, w, 28),
                                 zk::fromBgr(dialogcolours::kNavy), 11);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setVisible(spec.visible);
    }
}

TWCButton* TBorderlessDialog::button(const QString& control) const
{
    // A linear search; with duplicate object names the first button added wins, and an unknown
    // name gives nullptr.
    for (const auto& [b, handler] : handlers_) {
        if (b->objectName() == control)
            return b;
    }
    return nullptr;
}

void TBorderlessDialog::FormShow()
{
    centerOnScreen();
    beforeShowing();
}

int TBorderlessDialog::answerByButton(const QString& control)
{
    for (const auto& [b, handler] : handlers_) {
        if (b->objectName() != control)
            continue;
        beforeShowing();
        // Clearing the result first means a handler that sets nothing, or a slot that cannot be
        // invoked, ends as mrCancel, the same as closing.
        setModalResult(zk::mrNone);
        QMetaObject::invokeMethod(this, handler.constData(), Qt::DirectConnection);
        if (ModalResult() == zk::mrNone)
            setModalResult(zk::mrCancel);
        return ModalResult();
    }
    // An unknown control name is answered as a close without a button.
    qWarning("%s: no button %s", qPrintable(objectName()), qPrintable(control));
    return answerByClose();
}

int TBorderlessDialog::answerByClose()
{
    beforeShowing();
    setModalResult(zk::mrCancel);
    return zk::mrCancel;
}
