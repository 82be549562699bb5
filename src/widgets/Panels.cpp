/*
 * Small factories for panels, labels and progress bars; each new widget is created with the given
 * parent. Colours arrive as BGR values and are converted with zk::fromBgr.
 */
#include "widgets/Panels.h"

#include "platform/Colors.h"
#include "widgets/ButtonFaces.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

void fillWith(QWidget* widget, unsigned bgr, QPalette::ColorRole role)
{
    QPalette pal = widget->palette();
    // The palette is copied, changed and set back. Without setAutoFillBackground the widget would
    // not paint its Window role.
    pal.setColor(role, zk::fromBgr(bgr));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

QFrame* colourPanel(QWidget* parent, const QRect& geometry, unsigned bgr, const QString& name)
{
    auto* p = new QFrame(parent);
    // An empty name leaves the object name unset.
    if (!name.isEmpty())
        p->setObjectName(name);
    p->setGeometry(geometry);
    fillWith(p, bgr);
    return p;
}

QLabel* plainLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setGeometry(geometry);
    // Plain text stops a caption that happens to look like markup from being shown as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* placedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry, int pixelSize,
                    bool bold, const QColor& colour, Qt::Alignment align)
{
    QLabel* l = arialLabel(parent, name, text, pixelSize, bold, colour);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(geometry);
    l->setAlignment(align);
    return l;
}

QProgressBar* progressBar(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // The range is fixed at 0 to 100, so callers set percentages.
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}
