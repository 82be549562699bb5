#pragma once
#include <QImage>
#include <QSize>
#include <QString>

class TWCButton;

// The system's buttons carry their texts in their pictures. Every face is
// drawn at start-up by one routine from a row of a small table.
enum class Glyph { None, Next, Back, Plus, Minus, Cross, Check, Stop, Sort, Zoom, ZoomIn, ZoomOut, Edit, Disc, Send, Help };
enum class FaceState { Normal, Hot, Pressed };

struct FaceSpec {
    QString text;     // lines separated by "\n"
    Glyph glyph = Glyph::None;
    QSize size{60, 50};
};

QImage renderFace(const FaceSpec& spec, FaceState state);

// The table row of a named face ("dalej", "wróć", "dodaj zaznaczone", ...);
// an unknown name draws its own text.
FaceSpec faceSpec(const QString& name);

// Gives a button its three faces for a table row.
void applyFaces(TWCButton* button, const QString& name);
