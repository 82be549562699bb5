/*
 * Builds the painted faces of picture buttons. A fixed table maps face names to specs; faceSpec
 * looks a name up and falls back to a text-only face. renderFace paints one state of a spec as a
 * rounded gradient body, a glyph drawn by drawGlyph, and centred bold text. applyFaces puts the
 * normal, hot and pressed renders on a TWCButton. pictureButton, arrowButton and arialLabel build
 * and set up ready widgets on top of these.
 */
#include "widgets/ButtonFaces.h"

#include "platform/Colors.h"
#include "widgets/Wcbutton.h"

#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace {

// One table entry: name is the UTF-8 lookup key that faceSpec matches exactly (case, spaces and
// accents count), and spec is the face handed out for it.
struct Row {
    const char* name;
    FaceSpec spec;
};

const QHash<QString, FaceSpec>& table()
{
    // Built once, on the first call, as a function-local static whose initialisation C++ makes
    // thread-safe; every later call returns the same hash.
    static const QHash<QString, FaceSpec> faces = [] {
        const Row rows[] = {
            {"dalej", {"dalej", Glyph::Next, {60, 50}}},
            {"wróć", {"wróć", Glyph::Back, {60, 50}}},
            {"tak", {"tak", Glyph::Check, {60, 50}}},
            {"nie", {"nie", Glyph::Cross, {60, 50}}},
            {"ok", {"ok", Glyph::Check, {60, 50}}},
            {"zamknij", {"zamknij", Glyph::Cross, {60, 50}}},
            {"wyślij", {"wyślij", Glyph::Send, {60, 50}}},
            {"nagraj", {"nagraj", Glyph::Disc, {60, 50}}},
            {"plus", {"", Glyph::Plus, {35, 35}}},
            {"minus", {"", Glyph::Minus, {35, 35}}},
            {"powiększ", {"", Glyph::ZoomIn, {35, 35}}},
            {"pomniejsz", {"", Glyph::ZoomOut, {35, 35}}},
            {"dopasuj", {"", Glyph::Zoom, {35, 35}}},
            {"stop", {"stop", Glyph::Stop, {60, 50}}},
            {"dodaj zaznaczone", {"dodaj\nzaznaczone", Glyph::Plus, {90, 50}}},
            {"dodaj wszystkie", {"dodaj\nwszystkie", Glyph::Plus, {90, 50}}},
            {"usuń zaznaczone", {"usuń\nzaznaczone", Glyph::Minus, {90, 50}}},
            {"usuń wszystkie", {"usuń\nwszystkie", Glyph::Cross, {90, 50}}},
            {"sortuj", {"sortuj\nalfabetycznie", Glyph::Sort, {90, 50}}},
            {"podgląd", {"podgląd", Glyph::Zoom, {60, 50}}},
            {"edycja", {"edycja", Glyph::Edit, {60, 50}}},
            {"pomoc", {"pomoc", Glyph::Help, {60, 50}}},
            {"połącz ponownie", {"połącz\nponownie", Glyph::Send, {90, 50}}},
            // Faces without text, for buttons with a label under them.
            {"znak tak", {"", Glyph::Check, {60, 50}}},
            {"znak nie", {"", Glyph::Cross, {60, 50}}},
            {"znak dalej", {"", Glyph::Next, {60, 50}}},
            {"znak wróć", {"", Glyph::Back, {60, 50}}},
            {"znak podgląd", {"", Glyph::Zoom, {60, 50}}},
            {"znak edycja", {"", Glyph::Edit, {60, 50}}},
            {"znak usuń", {"", Glyph::Minus, {60, 50}}},
            {"znak czyść", {"", Glyph::Cross, {60, 50}}},
            {"znak zaznacz", {"", Glyph::Check, {60, 50}}},
            // A tick box: ticked only while down.
            {"pole wyboru", {"", Glyph::Check, {60, 50}, true}},
            // Pick-up window: the disc button (its label lies under it), the border buttons.
            {"znak nagraj", {"", Glyph::Disc, {60, 50}}},
            {"ramka 4 mm", {"4 mm", Glyph::None, {60, 36}}},
            {"ramka 10 mm", {"10 mm", Glyph::None, {60, 36}}},
            // Sending window: reconnect and minimise (their labels lie under them).
            {"znak połącz", {"", Glyph::Send, {60, 50}}},
            {"znak minimalizacja", {"", Glyph::Minus, {60, 50}}},
            // Photo editor: the tools (their labels lie beside them) and the crop panel.
            {"znak obrót o 180", {"", Glyph::TurnHalf, {50, 45}}},
            {"znak obrót o 90", {"", Glyph::TurnQuarter, {50, 45}}},
            {"znak kadrowanie", {"", Glyph::Crop, {50, 45}}},
            {"znak redukcja", {"", Glyph::Eye, {50, 45}}},
            {"znak sepia", {"", Glyph::Tone, {50, 45}}},
            {"znak B&W", {"", Glyph::Greys, {50, 45}}},
            {"znak cofnij", {"", Glyph::Undo, {50, 45}}},
            {"znak reset", {"", Glyph::Reset, {50, 45}}},
            {"znak w górę", {"", Glyph::Up, {35, 35}}},
            {"znak w dół", {"", Glyph::Down, {35, 35}}},
            {"znak w lewo", {"", Glyph::Left, {35, 35}}},
            {"znak w prawo", {"", Glyph::Right, {35, 35}}},
        };
        QHash<QString, FaceSpec> h;
        for (const Row& r : rows)
            h.insert(QString::fromUtf8(r.name), r.spec);
        return h;
    }();
    return faces;
}

// Pen width is an eighth of the box width but at least 2. r is half the shorter side minus that
// width, so round caps stay near the box. Example: a 31x31 box gives pen 3.875 and r = 15.5 -
// 3.875 = 11.625. Most glyphs lie within ±r of the centre.
void drawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& ink)
{
    if (glyph == Glyph::None)
        return;
    QPen pen(ink, qMax(2.0, box.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const qreal r = qMin(box.width(), box.height()) / 2 - pen.widthF();
    switch (glyph) {
    case Glyph::Next:
        p.drawPolyline(QPolygonF({c + QPointF(-r / 2, -r), c + QPointF(r / 2, 0), c + QPointF(-r / 2, r)}));
        break;
    case Glyph::Back:
        p.drawPolyline(QPolygonF({c + QPointF(r / 2, -r), c + QPointF(-r / 2, 0), c + QPointF(r / 2, r)}));
        break;
    case Glyph::Plus:
    case Glyph::ZoomIn:
        p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
        p.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
        break;
    case Glyph::Minus:
    case Glyph::ZoomOut:
        p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
        break;
    case Glyph::Cross:
        p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        break;
    case Glyph::Check:
        p.drawPolyline(QPolygonF({c + QPointF(-r, 0), c + QPointF(-r / 3, r * 0.7), c + QPointF(r, -r * 0.7)}));
        break;
    case Glyph::Stop:
        p.setBrush(ink);
        p.drawRect(QRectF(c - QPointF(r * 0.7, r * 0.7), c + QPointF(r * 0.7, r * 0.7)));
        break;
    case Glyph::Sort:
        p.drawLine(c + QPointF(-r, -r), c + QPointF(-r, r));
        p.drawPolyline(QPolygonF({c + QPointF(-r * 1.5, r * 0.5), c + QPointF(-r, r), c + QPointF(-r * 0.5, r * 0.5)}));
        p.drawLine(c + QPointF(0, -r * 0.6), c + QPointF(r, -r * 0.6));
        p.drawLine(c + QPointF(0, 0), c + QPointF(r * 0.7, 0));
        p.drawLine(c + QPointF(0, r * 0.6), c + QPointF(r * 0.4, r * 0.6));
        break;
    case Glyph::Zoom:
        p.drawEllipse(c + QPointF(-r * 0.2, -r * 0.2), r * 0.6, r * 0.6);
        p.drawLine(c + QPointF(r * 0.25, r * 0.25), c + QPointF(r, r));
        break;
    case Glyph::Edit:
        p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        p.drawLine(c + QPointF(-r, r), c + QPointF(-r * 0.4, r));
        break;
    case Glyph::Disc:
        p.drawEllipse(c, r, r);
        p.drawEllipse(c, r * 0.25, r * 0.25);
        break;
    case Glyph::Send:
        p.drawPolygon(
            QPolygonF({c + QPointF(-r, -r * 0.2), c + QPointF(r, -r), c + QPointF(r * 0.2, r), c + QPointF(0, 0)}));
        break;
    case Glyph::Help:
        // Qt angles are in sixteenths of a degree, and a negative span runs clockwise. The hook
        // starts at 180° and turns 270° clockwise, with a dot below it.
        p.drawArc(QRectF(c.x() - r * 0.5, c.y() - r, r, r), 180 * 16, -270 * 16);
        p.drawPoint(c + QPointF(0, r * 0.8));
        break;
    case Glyph::TurnHalf:
    case Glyph::TurnQuarter: {
        // An arc turning clockwise from the top, with a filled arrowhead at its end.
        const int span = glyph == Glyph::TurnHalf ? 180 : 90;
        const qreal radius = r * 0.75;
        p.drawArc(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 90 * 16, -span * 16);
        const qreal a = qDegreesToRadians(90.0 - span);
        const QPointF end = c + QPointF(std::cos(a), -std::sin(a)) * radius;
        const QPointF along(std::sin(a), std::cos(a)); // the clockwise direction at the end
        const QPointF side(std::cos(a), -std::sin(a));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({end + along * r * 0.45, end + side * r * 0.35, end - side * r * 0.35}));
        break;
    }
    case Glyph::Crop:
        p.drawPolyline(QPolygonF({c + QPointF(-r * 0.5, -r), c + QPointF(-r * 0.5, r * 0.5), c + QPointF(r, r * 0.5)}));
        p.drawPolyline(QPolygonF({c + QPointF(-r, -r * 0.5), c + QPointF(r * 0.5, -r * 0.5), c + QPointF(r * 0.5, r)}));
        break;
    case Glyph::Eye: {
        QPainterPath eye;
        eye.moveTo(c + QPointF(-r, 0));
        eye.quadTo(c + QPointF(0, -r * 1.1), c + QPointF(r, 0));
        eye.quadTo(c + QPointF(0, r * 1.1), c + QPointF(-r, 0));
        p.drawPath(eye);
        // The pupil is filled with a fixed colour, not ink, so it looks the same in every state.
        p.setBrush(QColor(0xC0, 0x20, 0x20));
        p.drawEllipse(c, r * 0.3, r * 0.3);
        break;
    }
    case Glyph::Undo:
        p.drawArc(QRectF(c.x() - r * 0.7, c.y() - r * 0.5, r * 1.6, r * 1.4), 160 * 16, -250 * 16);
        p.drawPolyline(
            QPolygonF({c + QPointF(-r, -r * 0.5), c + QPointF(-r * 0.7, 0), c + QPointF(-r * 0.2, -r * 0.3)}));
        break;
    case Glyph::Reset:
        // The span of 300° leaves a 60° gap near the top, where the small arrowhead polyline sits.
        p.drawArc(QRectF(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6), 60 * 16, 300 * 16);
        p.drawPolyline(
            QPolygonF({c + QPointF(r * 0.1, -r), c + QPointF(r * 0.45, -r * 0.65), c + QPointF(r * 0.05, -r * 0.35)}));
        break;
    case Glyph::Greys:
    case Glyph::Tone: {
        // The colours are fixed per glyph, and the gradient runs dark to light from left to right.
        // ink only outlines the 2r by 1.5r rectangle.
        const QColor dark = glyph == Glyph::Greys ? QColor(0x30, 0x30, 0x30) : QColor(0x70, 0x4A, 0x2A);
        const QColor light = glyph == Glyph::Greys ? QColor(0xD8, 0xD8, 0xD8) : QColor(0xE8, 0xCF, 0xAE);
        QLinearGradient g(c + QPointF(-r, 0), c + QPointF(r, 0));
        g.setColorAt(0, dark);
        g.setColorAt(1, light);
        p.setBrush(g);
        p.drawRect(QRectF(c - QPointF(r, r * 0.75), c + QPointF(r, r * 0.75)));
        break;
    }
    case Glyph::Up:
    case Glyph::Down:
    case Glyph::Left:
    case Glyph::Right: {
        // One upward triangle is rotated about the centre to face each way. save/restore keeps the
        // rotation and brush away from whatever the caller draws next, such as the caption text.
        const qreal turn = glyph == Glyph::Up ? 0 : glyph == Glyph::Right ? 90 : glyph == Glyph::Down ? 180 : 270;
        p.save();
        p.translate(c);
        p.rotate(turn);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(0, -r), QPointF(r * 0.8, r * 0.5), QPointF(-r * 0.8, r * 0.5)}));
        p.restore();
        break;
    }
    case Glyph::None:
        break;
    }
}

} // namespace

// Hot and Pressed swap the colours. Pressed also flips the gradient (darker top) and moves the
// glyph and text 1 px right and down, so the face looks pushed in. The image is transparent
// outside the rounded body.
QImage renderFace(const FaceSpec& spec, FaceState state)
{
    QImage img(spec.size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The 1.5 px inset keeps the 1.2 px antialiased border inside the image.
    const QRectF body = QRectF(img.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor top = zk::fromBgr(0xF4F3F1);
    QColor bottom = zk::fromBgr(0xC9C5BF);
    QColor ink = zk::fromBgr(0x5A3A1E);
    QColor border = zk::fromBgr(0x8C847A);
    if (state == FaceState::Hot) {
        top = zk::fromBgr(0xFFFFFF);
        bottom = zk::fromBgr(0xF0D9B8);
        ink = zk::fromBgr(0x2060D0);
        border = zk::fromBgr(0x2060D0);
    } else if (state == FaceState::Pressed) {
        top = zk::fromBgr(0xB0A89E);
        bottom = zk::fromBgr(0xE0DCD6);
        ink = zk::fromBgr(0x1040A0);
        border = zk::fromBgr(0x5A3A1E);
    }
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(border, 1.2));
    p.setBrush(g);
    p.drawRoundedRect(body, 6, 6);

    const qreal shift = state == FaceState::Pressed ? 1 : 0;
    const bool hasText = !spec.text.isEmpty();
    // Lines are counted by '\n', so "dodaj\nzaznaczone" gives 2. The text strip is that many font
    // line heights tall, and the glyph box loses that height at the bottom.
    const int lines = hasText ? int(spec.text.count('\n')) + 1 : 0;
    QFont font("Arial");
    font.setPixelSize(10);
    font.setBold(true);
    const qreal textHeight = lines * QFontMetricsF(font).height();
    QRectF glyphBox = body.adjusted(6, 5, -6, -(5 + textHeight));
    // Without text, the glyph gets an 8 px margin on all sides. The box is then made square around
    // its centre. Example: a 60x50 face gives body 57x47, box 41x31, and a centred 31x31 square.
    if (!hasText)
        glyphBox = body.adjusted(8, 8, -8, -8);
    const qreal side = qMin(glyphBox.width(), glyphBox.height());
    glyphBox = QRectF(glyphBox.center() - QPointF(side / 2, side / 2), QSizeF(side, side)).translated(shift, shift);
    // A spec with glyphWhenDown shows its glyph only in the pressed state (the tick box). Other
    // specs show it in every state.
    if (!spec.glyphWhenDown || state == FaceState::Pressed)
        drawGlyph(p, spec.glyph, glyphBox, ink);

    if (hasText) {
        p.setFont(font);
        p.setPen(ink);
        // The strip sits 3 px above the body's bottom. shift moves it down here and right in
        // drawText, matching the glyph's 1 px move.
        const QRectF textBox(body.left(), body.bottom() - textHeight - 3 + shift, body.width(), textHeight);
        p.drawText(textBox.translated(shift, 0), Qt::AlignHCenter | Qt::AlignVCenter, spec.text);
    }
    return img;
}

// An unknown name becomes a 90x50 face with no glyph, showing the name itself as its text.
FaceSpec faceSpec(const QString& name)
{
    const auto& t = table();
    const auto it = t.constFind(name);
    if (it != t.constEnd())
        return *it;
    return FaceSpec{name, Glyph::None, {90, 50}};
}

void applyFaces(TWCButton* button, const QString& name)
{
    applyFaces(button, faceSpec(name));
}

// Each of the three states is rendered separately, and the results go to the button's from, to and
// down pictures in that order.
void applyFaces(TWCButton* button, const FaceSpec& spec)
{
    button->setPicFrom(renderFace(spec, FaceState::Normal));
    button->setPicTo(renderFace(spec, FaceState::Hot));
    button->setPicDown(renderFace(spec, FaceState::Pressed));
}

TWCButton* pictureButton(QWidget* parent, const QString& name, const FaceSpec& face, QPoint at)
{
    auto* b = new TWCButton(parent);
    b->setObjectName(name);
    applyFaces(b, face);
    b->setFixedSize(b->size()); // the faces size the button; layouts keep it
    b->move(at);
    return b;
}

TWCButton* pictureButton(QWidget* parent, const QString& name, const QString& face, QPoint at)
{
    return pictureButton(parent, name, faceSpec(face), at);
}

QLabel* arialLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold,
                   const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font("Arial");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

TWCButton* arrowButton(QWidget* parent, const QString& name, Qt::ArrowType towards, QSize size, const QColor& ink)
{
    // Starts from blank faces of the given size (no glyph, no text), so only the gradient body is
    // painted. draw then paints the triangle straight into the button's own images, which
    // PicFrom/PicTo/PicDown hand out as modifiable references.
    TWCButton* button = pictureButton(parent, name, FaceSpec{QString(), Glyph::None, size});
    auto draw = [&](QImage& face, qreal shift) {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const QPointF c = QRectF(face.rect()).center() + QPointF(shift, shift);
        // r is 22% of the shorter side: a 35x35 button gives r = 7.7. The default branch covers
        // LeftArrow and every other arrow type.
        const qreal r = std::min(size.width(), size.height()) * 0.22;
        QPolygonF triangle;
        switch (towards) {
        case Qt::UpArrow:
            triangle << c + QPointF(0, -r) << c + QPointF(r, r * 0.7) << c + QPointF(-r, r * 0.7);
            break;
        case Qt::DownArrow:
            triangle << c + QPointF(0, r) << c + QPointF(r, -r * 0.7) << c + QPointF(-r, -r * 0.7);
            break;
        case Qt::RightArrow:
            triangle << c + QPointF(r, 0) << c + QPointF(-r * 0.7, r) << c + QPointF(-r * 0.7, -r);
            break;
        default:
            triangle << c + QPointF(-r, 0) << c + QPointF(r * 0.7, r) << c + QPointF(r * 0.7, -r);
            break;
        }
        p.drawPolygon(triangle);
    };
    draw(button->PicFrom(), 0);
    draw(button->PicTo(), 0);
    // The pressed face's triangle moves 1 px right and down, like the content in renderFace.
    draw(button->PicDown(), 1);
    return button;
}
