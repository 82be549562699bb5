#pragma once
// Working the program's real windows like a customer while they run their
// own modal loops: what the order-road test and the road screenshots share.
#include "platform/ui/Form.h"
#include "platform/ui/ThumbList.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace road {

// Runs fn once inside the window's coming modal loop, once its activation has
// ended: at the start of a waiting turn of its own loop after the turn that
// ran the activation (an activation lets pending messages run, so fn queued
// any earlier would run in its middle), with no other modal window above it.
// Call it before the window is shown (from the modal seam). `after` runs
// right after fn.
inline void whenWaiting(zk::Form* form, std::function<void()> fn, std::function<void()> after = {})
{
    auto once = std::make_shared<QMetaObject::Connection>();
    const int activations = form->activateCount();
    *once = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, form,
                             [once, form, activations, fn = std::move(fn), after = std::move(after)] {
                                 if (!form->inModalLoop() || QApplication::activeModalWidget() != form ||
                                     form->activateCount() == activations)
                                     return;
                                 QObject::disconnect(*once);
                                 QTimer::singleShot(0, form, [fn, after] {
                                     fn();
                                     if (after)
                                         after();
                                 });
                             });
}

// A press and release in the middle of a control.
inline void press(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A press and release on an item of a thumbnail list, scrolled into view.
inline void clickItem(zk::ThumbList* list, int i)
{
    list->scrollToItem(i);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(i).center());
}

// The item whose bottom caption is `caption`; -1 when there is none.
inline int indexOfCaption(zk::ThumbList* list, const QString& caption)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->caption(i, zk::Caption::Bottom) == caption)
            return i;
    return -1;
}

// Saves what the customer sees of a shown window to `path`; false, with the
// reason in `why`, when it cannot be saved or the window does not fit on the
// screen it is shown on.
inline bool saveShot(QWidget* w, const QString& path, QString* why)
{
    if (!w->grab().save(path, "PNG")) {
        *why = "cannot save " + path;
        return false;
    }
    const QWidget* window = w->window();
    const QScreen* screen = window->screen();
    const QRect frame = window->frameGeometry();
    if (window->isVisible() && screen && !screen->availableGeometry().contains(frame)) {
        const QRect avail = screen->availableGeometry();
        *why = QString("%1 does not fit the screen: %2x%3 at %4,%5 on %6x%7")
                   .arg(window->objectName())
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(avail.width())
                   .arg(avail.height());
        return false;
    }
    return true;
}

} // namespace road
