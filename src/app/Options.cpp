/*
 * Builds the table rows of the option dialogs, draws the pictures of their choice buttons with
 * QPainter, and runs TFOption from those rows. buildRows makes one OptionRow per dialog, using
 * panels() for the four two-panel dialogs, and optionRow keeps the rows in a list built once and
 * finds one by name. The TFOption constructor turns the row into a DialogRow for the base dialog,
 * gives each button three faces from optionPicture, and lays the row's labels over the buttons. A
 * click slot reaches choose(), which finds the choice by its handler name and writes its value
 * into Answer. For ProfessionalMode and MoreSaturation it also writes the main window's member.
 * beforeShowing resets Answer before each showing.
 */
#include "app/Options.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "order/rules/Order.h"
#include "platform/Colors.h"
#include "widgets/Wcbutton.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

using P = OptionPicture;

// Grey of the caption strip and navy of the texts.
constexpr unsigned kStrip = 0x808080;
// White is the text colour of the device chooser's caption strip. kStrip is the colour of the
// strip behind it.
constexpr unsigned kWhite = 0xFFFFFF;

// One panel of a panels() dialog. It holds the button's object name, the slot its click runs, the
// value that slot gives, its motif, and the title and text under it.
struct Side {
    const char* control;
    const char* handler;
    int value;
    P picture;
    const char* title;
    const char* text;
};

// An 800-wide dialog: a heading over two panels, each a picture button with its
// motif at the top and its title and text below it; an optional footnote.
OptionRow panels(const char* name, int height, OptionTarget target, const char* heading, const Side& left,
                 const Side& right, const char* footnote = nullptr)
{
    // Panels and full-width texts are placed within an inner width of 796. The right panel is
    // mirrored against it.
    const int inner = 796;
    const int top = 58;
    const int w = 364;
    // Panel height. With no footnote it is height - 16 - 58 - 4, so FWersja (463) gives 385. A
    // footnote takes 32 px more, so FWymus (508) gives 508 - 48 - 62 = 398.
    const int h = (footnote ? height - 48 : height - 16) - top - 4;
    // The motif lies 12 px inside the panel and is 340 x 196. The title at top + 218 starts 10 px
    // below it.
    const QRect motif(12, 12, w - 24, 196);
    OptionRow row{name, {800, height}, target, {}, {}, {}};
    row.texts.append({"Label1", QString::fromUtf8(heading), {0, 12, inner, 34}, 24, true});
    // The heading is Label1. Each side then takes two numbers, so the left side gets Label2 and
    // Label3, the right side Label4 and Label5, and a footnote Label6.
    int n = 2;
    for (const Side* s : {&left, &right}) {
        // The left panel sits at x 24 and the right at 796 - 24 - 364 = 408, so both keep a 24 px
        // outer margin.
        const int x = s == &left ? 24 : inner - 24 - w;
        row.choices.append({s->control, s->handler, s->value, s->picture, {x, top, w, h}, motif});
        row.texts.append(
            {QString("Label%1").arg(n++), QString::fromUtf8(s->title), {x + 8, top + 218, w - 16, 50}, 19, true});
        // The text area runs from 270 px below the panel's top to 10 px above its bottom. For
        // FWersja that is 385 - 280 = 105 px.
        row.texts.append(
            {QString("Label%1").arg(n++), QString::fromUtf8(s->text), {x + 16, top + 270, w - 32, h - 280}, 14});
    }
    // n has already moved past the last side's text, so the footnote gets the next label number.
    // It sits in a 24 px strip 42 px above the dialog's bottom edge.
    if (footnote)
        row.texts.append({QString("Label%1").arg(n),
                          QString::fromUtf8(footnote),
                          {0, height - 42, inner, 24},
                          13,
                          false,
                          Qt::AlignCenter});
    return row;
}

// Choices are listed upper or left first. Lookup goes by row name, so the order of rows does not
// matter.
QList<OptionRow> buildRows()
{
    QList<OptionRow> rows;

    // The kind of service: two square picture buttons with captions under them.
    OptionRow service{"FWyborGadzetow", {459, 292}, OptionTarget::ServiceKind, {}, {}, {}};
    // Each motif rect fills the whole 206 x 206 button. optionPicture then insets it by 8 px.
    service.choices = {
        {"StopBtn", "StopBtnClick", ServicePrints, P::Prints, {14, 42, 206, 206}, {0, 0, 206, 206}},
        {"WCButton2", "WCButton2Click", ServicePhotoBook, P::PhotoBook, {235, 42, 206, 206}, {0, 0, 206, 206}}};
    service.texts = {{"Label1", QString::fromUtf8("Wybierz rodzaj usługi"), {0, 8, 455, 28}, 20, true},
                     {"Label2", QString::fromUtf8("wyślij zdjęcia"), {14, 252, 206, 26}, 16, true},
                     {"Label3", QString::fromUtf8("fotoksiążka"), {235, 252, 206, 26}, 16, true}};
    // The service row leaves valueOnShow empty and has no main-window member. Answer therefore
    // keeps whatever it held before showing.
    rows.append(service);

    rows.append(panels(
        "FWersja", 463, OptionTarget::ProfessionalMode, "Wybierz wersję programu",
        {"CheckBtn", "CheckBtnClick", 1, P::Professional, "WERSJA PROFESJONALNA", "dla zaawansowanych użytkowników"},
        {"WCButton1", "WCButton1Click", 0, P::Standard, "WERSJA STANDARDOWA", "dla amatorów fotografii"}));

    // The printing device: a caption strip, each device's name over its picture.
    OptionRow paper{"FPapier", {319, 477}, OptionTarget::PaperCode, PaperKodak, {}, {}};
    paper.choices = {
        {"StopBtn", "StopBtnClick", PaperKodak, P::DeviceDLab, {43, 74, 228, 155}, {0, 0, 228, 155}},
        {"WCButton1", "WCButton1Click", PaperTheta, P::DeviceTheta, {43, 290, 228, 155}, {0, 0, 228, 155}}};
    // Label1 is white on the grey strip. The constructor paints the strip with fillWith because
    // background is set.
    paper.texts = {{"Label1",
                    QString::fromUtf8("Wybór urządzenia kopiującego"),
                    {0, 0, 315, 26},
                    14,
                    true,
                    Qt::AlignCenter,
                    kWhite,
                    kStrip},
                   {"Label2", "d-lab. 3", {0, 38, 315, 32}, 24, false, Qt::AlignCenter},
                   {"Label3", "durst Theta 76", {0, 254, 315, 32}, 24, false, Qt::AlignCenter}};
    rows.append(paper);

    // In FWymus the right button's handler is CancelBtnClick. A click on WCButton1 is matched
    // through that name in choose() and gives 1, the forced format.
    rows.append(panels("FWymus", 508, OptionTarget::WymusBox, "Wybierz rodzaj formatu",
                       {"CheckBtn", "CheckBtnClick", 0, P::DigitalFormat, "FORMAT CYFROWY",
                        "Odbitka zachowuje proporcje pliku z aparatu, dlatego może być krótsza lub dłuższa "
                        "od tradycyjnej odbitki."},
                       {"WCButton1", "CancelBtnClick", 1, P::TraditionalFormat, "FORMAT TRADYCYJNY",
                        "Zdjęcie może zostać przycięte u góry i u dołu lub po bokach do wybranego formatu."},
                       "* Urządzenie drukujące obcina 3 % obrazu przy krawędziach."));

    // In FProfil the left panel gives 1, meaning with profile. In FWersja the left panel also
    // gives 1, so the left choice means "true" in both.
    rows.append(panels("FProfil", 463, OptionTarget::DefaultProfile, "Profil kolorów ICC",
                       {"CheckBtn", "CheckBtnClick", 1, P::WithProfile, "ZDJĘCIA Z PROFILEM ICC",
                        "dla doświadczonych użytkowników,\r\nwymaga skalibrowanego monitora"},
                       {"WCButton1", "WCButton1Click", 0, P::WithoutProfile, "ZDJĘCIA BEZ PROFILU ICC",
                        "dla użytkowników, którzy sami konwertują profil w programie graficznym"}));

    // The saturation row puts its "true" on the right: CancelBtnClick gives 1. Its left panel has
    // an empty text.
    rows.append(panels("FSaturacja", 463, OptionTarget::MoreSaturation, "Poprawa nasycenia kolorów",
                       {"CheckBtn", "CheckBtnClick", 0, P::WithoutProfile, "ZDJĘCIA BEZ PROFILU ICC", ""},
                       {"WCButton1", "CancelBtnClick", 1, P::MoreSaturation, "ZDJĘCIA Z WIĘKSZYM\r\nNASYCENIEM KOLORÓW",
                        "(niezalecane razem z plikami z profilem ICC)"}));
    return rows;
}

// Gives the base dialog one button per choice, named by its control, at the choice's top-left. The
// faces and the choice's value are added later, in the constructor.
DialogRow dialogRow(const OptionRow& row, const QString& caption)
{
    DialogRow d{row.name, caption, row.size, {}, false, {}};
    for (const OptionChoice& c : row.choices)
        d.buttons.append({c.control, c.control, {}, c.handler, c.geometry.topLeft()});
    return d;
}

// --- pictures ---------------------------------------------------------------

QColor bgr(unsigned c)
{
    // Converts the table's 0xBBGGRR colours through zk::fromBgr.
    return zk::fromBgr(c);
}

// A small landscape: sky, sun, hills. saturation scales its colours.
void drawScene(QPainter& p, const QRectF& r, qreal saturation = 1.0)
{
    // Multiplies the HSV saturation by the factor, clamped to 0..1, and keeps hue and value. The
    // sky's top colour (70,140,220) has s ≈ 0.68, so at 1.6 it clamps to 1.0 and at 0.45 it drops
    // to about 0.31.
    auto tone = [saturation](QColor c) {
        float h, s, v;
        c.getHsvF(&h, &s, &v);
        return QColor::fromHsvF(h, std::clamp(float(s * saturation), 0.0f, 1.0f), v);
    };
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, tone(QColor(70, 140, 220)));
    sky.setColorAt(1, tone(QColor(190, 225, 250)));
    // The scene leaves the painter with no pen and the hill brush. Each caller sets its own pen
    // and brush afterwards.
    p.setPen(Qt::NoPen);
    p.fillRect(r, sky);
    p.setBrush(tone(QColor(255, 200, 40)));
    // The sun sits 75% across and 30% down, with a radius of 13% of the height.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.75, r.top() + r.height() * 0.3), r.height() * 0.13,
                  r.height() * 0.13);
    // The hills rise from the bottom-left to 70% height, form two quadratic humps ending at 66% on
    // the right edge, and close along the bottom.
    QPainterPath hills;
    hills.moveTo(r.bottomLeft());
    hills.lineTo(r.left(), r.top() + r.height() * 0.7);
    hills.quadTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.4, r.left() + r.width() * 0.6,
                 r.top() + r.height() * 0.72);
    hills.quadTo(r.left() + r.width() * 0.8, r.top() + r.height() * 0.58, r.right(), r.top() + r.height() * 0.66);
    hills.lineTo(r.bottomRight());
    hills.closeSubpath();
    p.setBrush(tone(QColor(60, 160, 70)));
    p.drawPath(hills);
}

// A print: a white card with a thin border around a scene.
void drawPrint(QPainter& p, const QRectF& r, qreal saturation = 1.0)
{
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // The white margin is 6% of the width on all four sides. A 62 x 44 print gets about 3.7 px
    // each way.
    drawScene(p, r.adjusted(r.width() * 0.06, r.width() * 0.06, -r.width() * 0.06, -r.width() * 0.06), saturation);
}

// The text size is 75% of the radius, but never below 6 px. When crossed, a red stroke runs from
// lower-left to upper-right across 75% of the radius each way.
void drawIccBadge(QPainter& p, const QPointF& c, qreal radius, bool crossed)
{
    p.setPen(QPen(bgr(0x800000), radius * 0.12));
    p.setBrush(Qt::white);
    p.drawEllipse(c, radius, radius);
    QFont f("Arial");
    f.setBold(true);
    f.setPixelSize(std::max(6, int(radius * 0.75)));
    p.setFont(f);
    p.drawText(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter, "ICC");
    if (crossed) {
        p.setPen(QPen(QColor(200, 30, 30), radius * 0.16, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-radius * 0.75, radius * 0.75), c + QPointF(radius * 0.75, -radius * 0.75));
    }
}

void drawMonitor(QPainter& p, const QRectF& r, qreal saturation)
{
    // The screen takes the top 78%. The stand fills 78–92% and the base fills the last 8%.
    const QRectF screen(r.left(), r.top(), r.width(), r.height() * 0.78);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 55));
    p.drawRoundedRect(screen, 4, 4);
    drawScene(p, screen.adjusted(5, 5, -5, -5), saturation);
    p.setBrush(QColor(80, 80, 85));
    p.drawRect(QRectF(r.center().x() - r.width() * 0.06, screen.bottom(), r.width() * 0.12, r.height() * 0.14));
    p.drawRoundedRect(
        QRectF(r.center().x() - r.width() * 0.22, r.bottom() - r.height() * 0.08, r.width() * 0.44, r.height() * 0.08),
        2, 2);
}

// A printing machine: a cabinet, a control screen, a paper slot with prints.
void drawDevice(QPainter& p, const QRectF& r, bool tall)
{
    // A tall device is a centred column half as wide and 92% tall. A low one starts 25% down and
    // is 85% wide and 67% tall, so both end at 92%.
    const QRectF body = tall ? QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.5, r.height() * 0.92)
                             : QRectF(r.left(), r.top() + r.height() * 0.25, r.width() * 0.85, r.height() * 0.67);
    QLinearGradient metal(body.topLeft(), body.bottomLeft());
    metal.setColorAt(0, QColor(235, 237, 240));
    metal.setColorAt(1, QColor(170, 175, 185));
    p.setPen(QPen(QColor(90, 95, 105), 1.5));
    p.setBrush(metal);
    p.drawRoundedRect(body, 5, 5);
    p.setBrush(tall ? QColor(40, 70, 140) : QColor(30, 110, 170));
    p.drawRect(QRectF(body.left(), body.bottom() - body.height() * 0.12, body.width(), body.height() * 0.12));
    p.setBrush(QColor(30, 30, 35));
    p.drawRect(QRectF(body.left() + body.width() * 0.1, body.top() + body.height() * 0.12, body.width() * 0.3,
                      body.height() * 0.18));
    p.setPen(QPen(QColor(60, 60, 70), 2));
    // The paper slot is at 55% of the body height for tall devices and 45% for low ones. The print
    // hangs 30% of its width past the body's right edge.
    const qreal slotY = body.top() + body.height() * (tall ? 0.55 : 0.45);
    p.drawLine(QPointF(body.right() - body.width() * 0.45, slotY), QPointF(body.right() - body.width() * 0.05, slotY));
    const qreal pw = tall ? r.width() * 0.22 : r.width() * 0.2;
    drawPrint(p, QRectF(body.right() - pw * 0.7, slotY + 2, pw, pw * 0.68));
    if (tall) {
        p.setPen(QPen(QColor(90, 95, 105), 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(body.center().x(), body.top() + body.height() * 0.8), body.width() * 0.16,
                      body.width() * 0.08);
    }
}

void drawMotif(QPainter& p, P picture, const QRectF& area)
{
    // Motifs are laid out in a 160 x 110 box fitted into the area.
    const qreal s = std::min(area.width() / 160.0, area.height() / 110.0);
    // save/restore keeps the scaling out of the card and border drawn by optionPicture.
    p.save();
    // These three steps put the centre (80, 55) of the 160 x 110 box on the area's centre.
    p.translate(area.center());
    p.scale(s, s);
    p.translate(-80, -55);
    switch (picture) {
    // Two prints are drawn, the second turned -10° about (92,56). The camera body, lens and flash
    // are drawn last, over them.
    case P::Prints: {
        drawPrint(p, QRectF(78, 42, 62, 44));
        p.save();
        p.translate(92, 56);
        p.rotate(-10);
        drawPrint(p, QRectF(0, 0, 62, 44));
        p.restore();
        p.setPen(QPen(QColor(30, 30, 35), 1));
        p.setBrush(QColor(55, 58, 64));
        p.drawRoundedRect(QRectF(14, 26, 72, 48), 6, 6);
        p.drawRect(QRectF(22, 20, 18, 8));
        p.setBrush(QColor(20, 20, 25));
        p.drawEllipse(QPointF(52, 50), 17, 17);
        p.setBrush(QColor(60, 90, 150));
        p.drawEllipse(QPointF(52, 50), 9, 9);
        p.setBrush(QColor(230, 230, 230));
        p.drawEllipse(QPointF(75, 34), 3, 3);
        break;
    }
    // Two white pages over a cover, with three scenes at saturation 1, 0.7 and 1.2.
    case P::PhotoBook: {
        p.setPen(Qt::NoPen);
        p.setBrush(bgr(0x800000));
        p.drawRoundedRect(QRectF(18, 18, 124, 80), 4, 4);
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{22, 16}, {80, 22}, {80, 94}, {22, 90}}));
        p.drawPolygon(QPolygonF({{80, 22}, {138, 16}, {138, 90}, {80, 94}}));
        drawScene(p, QRectF(30, 30, 42, 28));
        drawScene(p, QRectF(88, 30, 42, 28), 0.7);
        drawScene(p, QRectF(88, 62, 42, 22), 1.2);
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.drawLine(QPointF(80, 22), QPointF(80, 94));
        break;
    }
    // Professional shows a print with an uncrossed ICC badge. Standard shows the same print moved
    // 10 px right, with no badge.
    case P::Professional:
        drawPrint(p, QRectF(20, 14, 100, 72));
        drawIccBadge(p, QPointF(122, 80), 22, false);
        break;
    case P::Standard:
        drawPrint(p, QRectF(30, 14, 100, 72));
        break;
    case P::DeviceDLab:
        drawDevice(p, QRectF(0, 0, 160, 110), false);
        break;
    case P::DeviceTheta:
        drawDevice(p, QRectF(0, 0, 160, 110), true);
        break;
    case P::DigitalFormat: {
        // The whole camera picture; the print follows its proportions.
        drawPrint(p, QRectF(34, 20, 92, 69));
        p.setPen(QPen(bgr(0x800000), 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(26, 24, 108, 61));
        break;
    }
    case P::TraditionalFormat: {
        // The camera picture cut to the print's format at the top and bottom.
        drawScene(p, QRectF(34, 12, 92, 86), 0.35);
        drawScene(p, QRectF(34, 12, 92, 86).adjusted(0, 14, 0, -14));
        p.setPen(QPen(bgr(0x800000), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(34, 26, 92, 58));
        p.setPen(QPen(QColor(200, 30, 30), 1.5, Qt::DashLine));
        p.drawLine(QPointF(24, 26), QPointF(136, 26));
        p.drawLine(QPointF(24, 84), QPointF(136, 84));
        break;
    }
    // Both profile motifs are the same monitor. Only the badge's cross tells them apart.
    case P::WithProfile:
        drawMonitor(p, QRectF(20, 8, 110, 96), 1.0);
        drawIccBadge(p, QPointF(130, 82), 20, false);
        break;
    case P::WithoutProfile:
        drawMonitor(p, QRectF(20, 8, 110, 96), 1.0);
        drawIccBadge(p, QPointF(130, 82), 20, true);
        break;
    // A dull print (0.45) and a strong one (1.6) are joined by an arrow pointing right.
    case P::MoreSaturation: {
        drawPrint(p, QRectF(6, 26, 64, 46), 0.45);
        drawPrint(p, QRectF(90, 26, 64, 46), 1.6);
        p.setPen(QPen(bgr(0x800000), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(74, 49), QPointF(86, 49));
        p.drawPolyline(QPolygonF({{81, 44}, {86, 49}, {81, 54}}));
        break;
    }
    }
    p.restore();
}

} // namespace

QImage optionPicture(OptionPicture picture, QSize size, QRect motif, FaceState state)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The card is inset by 1.5 px, half the widest border, so a 3 px border still fits inside the
    // image.
    const QRectF card = QRectF(img.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    QColor top(255, 255, 255), bottom(232, 233, 235), border = bgr(0x8C847A);
    qreal borderWidth = 1.5;
    // Normal is white to light grey with a thin border. Hot is bluish with a 3 px border. Pressed
    // has the darker shade on top and moves the motif 1 px right and down.
    if (state == FaceState::Hot) {
        top = QColor(250, 252, 255);
        bottom = QColor(220, 230, 245);
        border = bgr(0x800000);
        borderWidth = 3;
    } else if (state == FaceState::Pressed) {
        top = QColor(210, 215, 225);
        bottom = QColor(235, 237, 240);
        border = bgr(0x800000);
        borderWidth = 3;
    }
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(border, borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(card, 8, 8);

    // The motif keeps an 8 px margin inside its rect, before drawMotif fits the 160 x 110 box into
    // it.
    QRectF area = QRectF(motif).adjusted(8, 8, -8, -8);
    if (state == FaceState::Pressed)
        area.translate(1, 1);
    drawMotif(p, picture, area);
    return img;
}

const OptionRow* optionRow(const QString& name)
{
    // The rows are built on the first call and never changed. The returned pointers stay valid for
    // the rest of the program.
    static const QList<OptionRow> rows = buildRows();
    for (const OptionRow& r : rows) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

// For an unknown name the base dialog gets smalldialog::kSize and no buttons, and row_ stays null.
TFOption::TFOption(const QString& globalName, const QString& caption, QWidget* parent)
    : TBorderlessDialog(optionRow(globalName) ? dialogRow(*optionRow(globalName), caption)
                                              : DialogRow{globalName, caption, smalldialog::kSize, {}, false, {}},
                        parent),
      row_(optionRow(globalName))
{
    // With no row, choose() and beforeShowing() return early and target() reports ServiceKind.
    if (!row_) {
        qWarning("TFOption: no table row for %s", qPrintable(globalName));
        return;
    }
    for (const OptionChoice& c : row_->choices) {
        // The button was created by the base dialog from dialogRow under the same name. Its three
        // faces are drawn at the choice's full size.
        TWCButton* b = button(c.control);
        b->setPicFrom(optionPicture(c.picture, c.geometry.size(), c.motif, FaceState::Normal));
        b->setPicTo(optionPicture(c.picture, c.geometry.size(), c.motif, FaceState::Hot));
        b->setPicDown(optionPicture(c.picture, c.geometry.size(), c.motif, FaceState::Pressed));
    }
    for (const OptionText& t : row_->texts) {
        // Labels are added after the buttons and raised, so they are drawn on top of the pictures.
        QLabel* label = addLabel(t.name, shownText(t.text), t.geometry, zk::fromBgr(t.colour), t.pixelSize, t.bold);
        label->setAlignment(t.align);
        label->setWordWrap(true);
        if (t.background)
            fillWith(label, *t.background);
        // Texts over a picture button let its clicks and hovering through.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->raise();
    }
}

OptionTarget TFOption::target() const
{
    // A dialog without a row reports ServiceKind.
    return row_ ? row_->target : OptionTarget::ServiceKind;
}

bool* TFOption::mainWindowMember() const
{
    if (!A || !row_)
        return nullptr;
    // Only two targets have a main-window member. For the others Answer alone carries the result,
    // and the caller copies it.
    switch (row_->target) {
    case OptionTarget::ProfessionalMode:
        return &A->ProfessionalMode;
    case OptionTarget::MoreSaturation:
        return &A->MoreSaturation;
    default:
        return nullptr;
    }
}

void TFOption::beforeShowing()
{
    if (!row_)
        return;
    // valueOnShow comes first, which only FPapier has. FWersja and FSaturacja then start from the
    // main window's member. The rest keep the Answer the caller loaded.
    if (row_->valueOnShow)
        Answer = *row_->valueOnShow;
    else if (bool* member = mainWindowMember())
        Answer = *member ? 1 : 0;
}

void TFOption::choose(const char* handler)
{
    if (!row_)
        return;
    for (const OptionChoice& c : row_->choices) {
        // Compares the QByteArray's content with the handler name. The first matching choice wins.
        if (c.handler != handler)
            continue;
        Answer = c.value;
        if (bool* member = mainWindowMember())
            *member = c.value != 0;
        goOn();
        return;
    }
    // With no matching choice, Answer is unchanged and the dialog stays open.
    qWarning("%s: no choice runs %s", qPrintable(objectName()), handler);
}

void TFOption::StopBtnClick()
{
    choose("StopBtnClick");
}

void TFOption::CheckBtnClick()
{
    choose("CheckBtnClick");
}

void TFOption::CancelBtnClick()
{
    choose("CancelBtnClick");
}

void TFOption::WCButton1Click()
{
    // The service row has no WCButton1 choice, so in the service chooser this click gives gadget
    // category ServiceGadgets instead of a table choice.
    if (objectName() == QLatin1String("FWyborGadzetow")) {
        chooseGadgets(ServiceGadgets);
        return;
    }
    choose("WCButton1Click");
}

void TFOption::WCButton4Click()
{
    chooseGadgets(ServiceFrames);
}

void TFOption::WCButton3Click()
{
    chooseGadgets(ServiceCalendars);
}

// The gadget categories of the service chooser, which no control offers.
void TFOption::chooseGadgets(int kind)
{
    // Outside the service chooser a gadget click does nothing. Answer is unchanged and the dialog
    // stays open.
    if (objectName() != QLatin1String("FWyborGadzetow"))
        return;
    Answer = kind;
    goOn();
}

void TFOption::WCButton2Click()
{
    choose("WCButton2Click");
}
