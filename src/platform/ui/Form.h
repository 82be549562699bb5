#pragma once
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QEventLoop;

namespace zk {

// Modal results the windows answer with.
enum ModalResultCode { mrNone = 0, mrOk = 1, mrCancel = 2 };

// What a window's close rule decides for the system close.
enum class CloseAction { None, Hide, Free, Minimize };

// Base of every window: a top-level widget with the old platform's modal loop.
//  - ShowModal() runs a local loop that ends when ModalResult is set; hiding the
//    window never ends it. A quit of the program ends it with mrCancel.
//  - FormShow() runs on every non-spontaneous show; FormActivate() runs once per
//    ShowModal(), queued after the show (so it also runs without a window manager).
//  - Escape does nothing unless the window's own key handler acts on it.
//  - The system close runs FormClose(); when it allows, a modal loop ends with
//    mrCancel and the result members stay as they are.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    int ShowModal();
    // The real modal loop, without the test seam.
    int execModal();
    bool inModalLoop() const { return loop_ != nullptr; }

    int ModalResult() const { return modalResult_; }
    void setModalResult(int r);

    // Shows a non-modal window and queues its activation handler once.
    void Show();

    void setBorderless(bool on);
    void centerOnScreen();
    // Pressing the left button on handle drags the window (system move, or
    // following the mouse where the window system refuses it).
    void enableDrag(QWidget* handle);
    // Key preview: key events of every child reach FormKeyDown/FormKeyUp first.
    void setKeyPreview(bool on);

    int showCount() const { return showCount_; }
    int activateCount() const { return activateCount_; }

    // Test seam: a handler that answers ShowModal() instead of the customer.
    // Returning nullopt runs the real loop.
    using ModalHandler = std::function<std::optional<int>(Form&)>;
    static void setModalHandler(ModalHandler handler);

    // True once a quit of the program has ended a modal loop: callers that
    // show windows one after another stop there.
    static bool quitRequested();
    // Ends the program: every modal loop ends with mrCancel and the main loop returns.
    static void requestQuit();

signals:
    void shownModal();

protected:
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormClose(CloseAction& action) { Q_UNUSED(action); }
    // Return true when the key was handled (and must not reach the child).
    virtual bool FormKeyDown(QKeyEvent* event)
    {
        Q_UNUSED(event);
        return false;
    }
    virtual bool FormKeyUp(QKeyEvent* event)
    {
        Q_UNUSED(event);
        return false;
    }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queueActivate();
    bool handleDrag(QWidget* handle, QEvent* event);

    int modalResult_ = mrNone;
    QEventLoop* loop_ = nullptr;
    bool keyPreview_ = false;
    int showCount_ = 0;
    int activateCount_ = 0;
    bool activatePending_ = false;
    // Manual drag fallback.
    QPointer<QWidget> dragHandle_;
    QPoint dragOffset_;
    bool manualDrag_ = false;
};

} // namespace zk
