/*
 * Builds the borderless window for one message from the lab and drives it from ShowValidMessages.
 * That function reads the messages in the file at path and keeps those that ShouldShowMessage
 * passes. For each one it fills the topic, body and link labels, shows the tick box and runs the
 * window modally. After each close it records the topic as switched off when the box was ticked. A
 * click on the link label reaches LinkClick through the window's event filter. The back button
 * only closes the window, and every close hides the tick box again.
 */
#include "app/Warn.h"

#include "order/rules/CustomerMessages.h"
#include "platform/Colors.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Messages.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Panels.h"
#include "widgets/Pictures.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr unsigned PanelColour = 0xD1D3D4;

// Works through a side effect. It turns the widget's text red by changing its palette, and only
// returns the 10-point Arial font, so the caller must still apply that font with setFont.
QFont redFont(QWidget* w)
{
    QFont f("Arial");
    f.setPointSize(10);
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    w->setPalette(pal);
    return f;
}

} // namespace

TFWarn::TFWarn(QWidget* parent) : zk::Form(parent)
{
    setObjectName("FWarn");
    setBorderless(true);
    setFixedSize(420, 260);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80)); // clGray
    setPalette(pal);

    // Both panels have the same colour and sit on the gray window with a 2-pixel inset. The top
    // one spans 2 to 46 and the bottom one 48 to 258 of the 260-pixel height. This leaves a gray
    // border and a gray gap between them, which frames the borderless window.
    QFrame* top = colourPanel(this, QRect(2, 2, 416, 44), PanelColour);
    Image1 = new QLabel(top);
    Image1->setObjectName("Image1");
    Image1->setGeometry(8, 8, 29, 28);
    Image1->setPixmap(QPixmap::fromImage(warningPicture()));

    Topic = new QLabel(top);
    Topic->setObjectName("Topic");
    Topic->setGeometry(45, 4, 363, 36);
    Topic->setFont(redFont(Topic));
    Topic->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so a topic read from the messages file appears exactly as written and is never
    // taken as rich text.
    Topic->setTextFormat(Qt::PlainText);

    QFrame* bottom = colourPanel(this, QRect(2, 48, 416, 210), PanelColour);
    Body = new QLabel(bottom);
    Body->setObjectName("Body");
    Body->setGeometry(8, 6, 400, 110);
    Body->setFont(redFont(Body));
    Body->setAlignment(Qt::AlignCenter);
    Body->setWordWrap(true);
    Body->setTextFormat(Qt::PlainText);

    Link = new QLabel(bottom);
    Link->setObjectName("Link");
    Link->setGeometry(8, 120, 400, 20);
    QFont linkFont("Arial");
    linkFont.setPointSize(10);
    linkFont.setUnderline(true);
    Link->setFont(linkFont);
    QPalette linkPal = Link->palette();
    linkPal.setColor(QPalette::WindowText, Qt::blue);
    Link->setPalette(linkPal);
    Link->setAlignment(Qt::AlignCenter);
    Link->setTextFormat(Qt::PlainText);
    Link->setCursor(Qt::PointingHandCursor);
    // The link is a plain label rather than a hyperlink. The window's eventFilter turns a
    // left-button release over it into LinkClick.
    Link->installEventFilter(this);

    NiepokazujBox = new QCheckBox(QStringLiteral("Nie pokazuj ponownie"), bottom);
    NiepokazujBox->setObjectName("NiepokazujBox");
    NiepokazujBox->setGeometry(8, 170, 200, 20);
    NiepokazujBox->setFocusPolicy(Qt::NoFocus);
    // Stays hidden until ShowValidMessages shows it for a message from the file; FormClose hides
    // it again on every close.
    NiepokazujBox->hide();

    WrocBtn = new TWCButton(bottom);
    WrocBtn->setObjectName("WrocBtn");
    applyFaces(WrocBtn, QStringLiteral("wróć"));
    // Uses the button's width and height as they stand after applyFaces. It keeps an 8-pixel
    // margin from the right and bottom edges of the 416-by-210 lower panel.
    WrocBtn->move(416 - WrocBtn->width() - 8, 210 - WrocBtn->height() - 8);
    connect(WrocBtn, &TWCButton::OnClick, this, &TFWarn::WrocBtnClick);

    centerOnScreen();
}

void TFWarn::WrocBtnClick()
{
    close();
}

void TFWarn::LinkClick()
{
    // Reads the link back from the label, where ShowValidMessages placed it. An empty text means
    // the message has no link, and the click does nothing.
    const QString link = Link->text();
    if (link.isEmpty())
        return;
    // The address comes from the lab's server: only web and mail links open.
    if (!IsOpenableLink(link)) {
        qWarning("FWarn: link not opened: %s", qPrintable(link));
        return;
    }
    // A failure to open the link is not reported.
    zk::OpenUrl(link);
}

void TFWarn::FormClose(zk::CloseAction& action)
{
    Q_UNUSED(action);
    // The tick stays for the next message of the same run.
    NiepokazujBox->hide();
}

bool TFWarn::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release that is still inside the label counts. Pressing on the link and
    // dragging off it opens nothing.
    if (watched == Link && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The event is consumed here, so the label itself never sees the release.
        if (me->button() == Qt::LeftButton && Link->rect().contains(me->position().toPoint())) {
            LinkClick();
            return true;
        }
    }
    // Every other event goes to the base form's filter.
    return zk::Form::eventFilter(watched, event);
}

int ShowValidMessages(TFWarn& window, zk::IniFile& settings, const QString& path, const QDateTime& now)
{
    int shown = 0;
    // The same window is reused for every message. ShowModal blocks until the customer closes it,
    // so messages appear one at a time in the order the file gives.
    for (const CustomerMessage& message : ReadCustomerMessages(path)) {
        // The entry is read just before the message would be shown: a tick on
        // an earlier message of the same topic hides this one.
        if (!ShouldShowMessage(message, settings, now))
            continue;
        window.Topic->setText(message.topic);
        window.Body->setText(message.body);
        window.Link->setText(message.link);
        window.NiepokazujBox->show();
        window.ShowModal();
        if (zk::Form::quitRequested())
            break; // the program is closing: no further message
        // Counted only after the quit check. A message whose modal run ended with a quit request
        // is neither counted nor has its tick recorded.
        ++shown;
        // Only a ticked box switches the topic off. A failed write is logged, and the loop goes on
        // to the next message.
        if (window.NiepokazujBox->isChecked() && !SwitchMessageOff(settings, message.topic))
            qWarning("FWarn: cannot write the mark of a message to %s", qPrintable(settings.fileName()));
    }
    return shown;
}
