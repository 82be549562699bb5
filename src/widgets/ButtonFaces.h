#pragma once
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

class TWCButton;

// The system's buttons carry their texts in their pictures. Every face is
// drawn at start-up by one routine from a row of a small table.
enum class Glyph {
    None,
    Next,
    Back,
    Plus,
    Minus,
    Cross,
    Check,
    Stop,
    Sort,
    Zoom,
    ZoomIn,
    ZoomOut,
    Edit,
    Disc,
    Send,
    Help,
    TurnHalf,
    TurnQuarter,
    Crop,
    Eye,
    Undo,
    Reset,
    Greys,
    Tone,
    Up,
    Down,
    Left,
    Right
};
enum class FaceState { Normal, Hot, Pressed };

struct FaceSpec {
    QString text; // lines separated by "\n"
    Glyph glyph = Glyph::None;
    QSize size{60, 50};
    // A latching tick box: the glyph shows on the down face only.
    bool glyphWhenDown = false;
};

QImage renderFace(const FaceSpec& spec, FaceState state);

// The table row of a named face ("dalej", "wróć", "dodaj zaznaczone", ...);
// an unknown name draws its own text.
FaceSpec faceSpec(const QString& name);

// Gives a button its three faces for a table row, or for a spec of its own.
void applyFaces(TWCButton* button, const QString& name);
void applyFaces(TWCButton* button, const FaceSpec& spec);

class QLabel;
class QWidget;
// A label named `name` in Arial of the given pixel size, weight and colour:
// the labels beside and under the picture buttons.
QLabel* arialLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold,
                   const QColor& colour);
// A picture button named `name` with the faces of `face`, sized by its faces, at `at`.
TWCButton* pictureButton(QWidget* parent, const QString& name, const QString& face, QPoint at = {});
TWCButton* pictureButton(QWidget* parent, const QString& name, const FaceSpec& face, QPoint at = {});
// A picture button of `size` whose faces carry a triangle of `ink` pointing
// up, down, right or left.
TWCButton* arrowButton(QWidget* parent, const QString& name, Qt::ArrowType towards, QSize size, const QColor& ink);
