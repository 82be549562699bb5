#pragma once
#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QWidget;

// The small layout helpers every window builds its panels and captions with.

// Fills a widget's background (or another palette role) with a colour given as
// the old platform's BGR value.
void fillWith(QWidget* widget, unsigned bgr, QPalette::ColorRole role = QPalette::Window);
// A plain panel at `geometry`, filled with the BGR colour; named when `name` is given.
QFrame* colourPanel(QWidget* parent, const QRect& geometry, unsigned bgr, const QString& name = {});
// A plain-text label named `name` (when given) at `geometry`, in the parent's font.
QLabel* plainLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
// A plain-text Arial label at `geometry` in the given pixel size, weight, colour and alignment.
QLabel* placedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry, int pixelSize,
                    bool bold, const QColor& colour, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// An empty progress bar from 0 to 100 without its percentage text, at `geometry`.
QProgressBar* progressBar(QWidget* parent, const QString& name, const QRect& geometry);
