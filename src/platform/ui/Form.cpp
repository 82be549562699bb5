/*
 * Gives each window a local modal loop that ends on a result, a single queued activation after a
 * show, a close rule, key preview and dragging by chosen handles. ShowModal asks the process-wide
 * handler first and otherwise runs execModal. Its QEventLoop ends when setModalResult stores
 * anything but mrNone, when an allowed close stores mrCancel, or when the program quits. A quit
 * leaves mrNone, which execModal turns into mrCancel and records in the static quit flag. The form
 * filters the events of the drag handles it is given and, with key preview on, the key events of
 * the whole application.
 */
#include "platform/ui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace zk {

namespace {
// Built on first use, so it exists whatever order static objects start in; an empty handler lets
// ShowModal run the real loop.
Form::ModalHandler& modalHandler()
{
    static Form::ModalHandler handler;
    return handler;
}
const char* const kDragHandle = "zkDragHandle";
bool quitSeen = false;
} // namespace

bool Form::quitRequested()
{
    return quitSeen;
}

void Form::requestQuit()
{
    // Set before the exit so that quitRequested already answers true when no modal loop is running
    // to record the quit.
    quitSeen = true;
    QCoreApplication::exit(0);
}

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {}

Form::~Form()
{
    // A form destroyed while its own modal loop runs ends that loop rather than leaving exec()
    // waiting.
    if (loop_)
        loop_->exit();
}

void Form::setModalHandler(ModalHandler handler)
{
    modalHandler() = std::move(handler);
}

int Form::ShowModal()
{
    if (const auto& handler = modalHandler()) {
        // A handler's answer becomes the result without the window being shown; nullopt falls
        // through to the real loop.
        if (auto answer = handler(*this)) {
            modalResult_ = *answer;
            return *answer;
        }
    }
    return execModal();
}

int Form::execModal()
{
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    loop_ = &loop;
    show();
    raise();
    activateWindow();
    queueActivate();
    emit shownModal();
    // A slot of shownModal may already have set a result, for example a window that closes itself
    // on showing; the loop is then never entered.
    if (modalResult_ == mrNone)
        loop.exec();
    loop_ = nullptr;
    // A quit of the program ends the loop without a result: the caller goes no further.
    if (modalResult_ == mrNone) {
        modalResult_ = mrCancel;
        quitSeen = true;
    }
    hide();
    // Modality is lifted after hiding, so a later non-modal Show of the same form blocks nothing.
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void Form::setModalResult(int r)
{
    modalResult_ = r;
    // Setting mrNone records it but ends no loop.
    if (loop_ && r != mrNone)
        loop_->exit();
}

void Form::Show()
{
    show();
    raise();
    activateWindow();
    queueActivate();
}

void Form::queueActivate()
{
    // The flag merges repeated requests. Show called twice before the event loop turns runs
    // FormActivate once, and a window hidden before the timer fires runs it not at all.
    activatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!activatePending_ || !isVisible())
            return;
        activatePending_ = false;
        ++activateCount_;
        FormActivate();
    });
}

void Form::setBorderless(bool on)
{
    setWindowFlag(Qt::FramelessWindowHint, on);
}

void Form::centerOnScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window larger than the screen shrinks to it (down to its minimum size),
    // and its top left corner never leaves the screen, so that its caption and
    // buttons stay within reach on a small screen.
    const QSize fitting = size().boundedTo(area.size()).expandedTo(minimumSize());
    // Example: with an area of 1280x720 and a window of 1400x600 whose minimum is 800x400, the
    // fitting size is 1280x600 and the top left corner is (0,60). A minimum of 1500 wide stays at
    // 1500, and x = 640-750 = -110 is then clamped to 0.
    if (fitting != size())
        resize(fitting);
    QPoint topLeft = area.center() - QPoint(width() / 2, height() / 2);
    topLeft.setX(std::max(topLeft.x(), area.left()));
    topLeft.setY(std::max(topLeft.y(), area.top()));
    move(topLeft);
}

void Form::enableDrag(QWidget* handle)
{
    if (!handle)
        return;
    // The property is how eventFilter tells a drag handle from any other watched object.
    handle->setProperty(kDragHandle, true);
    handle->installEventFilter(this);
}

void Form::setKeyPreview(bool on)
{
    if (on == keyPreview_)
        return;
    keyPreview_ = on;
    // An application-wide filter sees key events meant for every child before they arrive;
    // eventFilter keeps only those whose window is this form.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back from being minimised is spontaneous and runs nothing.
    if (!event->spontaneous()) {
        ++showCount_;
        FormShow();
    }
}

void Form::closeEvent(QCloseEvent* event)
{
    // Hide is the default. Both Hide and Free accept the close here; only None and Minimize keep
    // the window.
    CloseAction action = CloseAction::Hide;
    FormClose(action);
    if (action == CloseAction::None) {
        event->ignore();
        return;
    }
    if (action == CloseAction::Minimize) {
        event->ignore();
        showMinimized();
        return;
    }
    event->accept();
    // This is what makes the system close end a modal loop with mrCancel; a result already set
    // stays as it is.
    if (loop_ && modalResult_ == mrNone)
        setModalResult(mrCancel);
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // Escape closes nothing unless the window's own handler says so.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (keyPreview_ && (type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // The filter sees the copy it sends as well, because it is installed on the application.
        // Marking the copy lets that pass through untouched, and so do any propagations of it to
        // parent widgets. outer restores the mark for nested forwarding.
        static thread_local QEvent* forwarding = nullptr;
        if (event != forwarding) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool handled = type == QEvent::KeyPress ? FormKeyDown(key) : FormKeyUp(key);
            if (handled)
                return true;
            // Deliver a copy to the receiver so that the window sees the key
            // once, before the control, however far it propagates.
            std::unique_ptr<QKeyEvent> copy(key->clone());
            QEvent* outer = forwarding;
            forwarding = copy.get();
            QCoreApplication::sendEvent(watched, copy.get());
            forwarding = outer;
            // The original is consumed, and its accepted state mirrors what the receiver did with
            // the copy.
            key->setAccepted(copy->isAccepted());
            return true;
        }
    }
    if (watched->isWidgetType() && watched->property(kDragHandle).toBool()) {
        if (handleDrag(static_cast<QWidget*>(watched), event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool Form::handleDrag(QWidget* handle, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        QWindow* win = windowHandle();
        // When the window system takes the move, nothing more is tracked here.
        if (win && win->startSystemMove()) {
            manualDrag_ = false;
            return true;
        }
        // The window system refused the move: follow the mouse ourselves.
        manualDrag_ = true;
        dragHandle_ = handle;
        // Example: a press at global (500,300) with the window at (400,250) stores the offset
        // (100,50). A move to (600,320) then puts the window at (500,270).
        dragOffset_ = me->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove: {
        // Moves over a different handle, or after the stored handle has been destroyed (the
        // QPointer is then null), are left alone.
        if (!manualDrag_ || dragHandle_ != handle)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        move(me->globalPosition().toPoint() - dragOffset_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (manualDrag_ && dragHandle_ == handle) {
            manualDrag_ = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace zk
