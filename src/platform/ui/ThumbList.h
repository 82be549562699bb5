#pragma once
#include <QAbstractScrollArea>
#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace zk {

// Font and colours of one caption of one item. An invalid background leaves
// the cell's own colour under the text.
struct CaptionStyle {
    QFont font;
    QColor color = Qt::black;
    QColor background;
};

// The three captions of an item: the top text above the picture, the info text
// and the bottom text below it (in that order from the top).
enum class Caption { Top = 0, Info = 1, Bottom = 2 };

// Thumbnail list: a scroll area of cells, each with a picture, a file name, the
// full size of the photo, three captions and an owned payload of any type.
//
// Painting draws only the cells in view; pictures larger than their box are
// scaled once and the scaled copy is kept in the image cache, so long lists
// scroll freely.
//
// Pictures made from files: an item marked reloadable has a picture that the
// list's loader can make again from its file name. The list then loads the
// pictures of such items in the background (the visible cells first, then the
// look-ahead after them) and releases those further than the release distance
// from the visible cells, so a folder of any size takes bounded memory. Items
// not marked reloadable keep their pictures as given (an order item may carry a
// correction or be a product, which its file cannot give back). A loaded picture
// lands only on the item it was asked for, and only while that item's file and
// picture are still the ones it was asked for.
//
// Events follow the old platform's multi-image view:
//  - imageSelect(i) reports a change of the selection (or of the current item)
//    made by the customer with the mouse or the keys, on the press; changes made
//    through the API report nothing.
//  - A press on empty space deselects all in multi-select mode and reports
//    imageSelect(-1) when something was selected; in single-select mode it
//    changes nothing.
//  - A plain press on an item that is one of several selected keeps the
//    selection (so it can be dragged); the release without a drag then leaves
//    that item alone selected and reports imageSelect for it.
//  - keySelect(i) follows imageSelect when a key moved the selection to i
//    (the keyboard's counterpart of imageClick).
//  - imageClick(i) comes on the release (i: the item under the press, -1 for
//    none), before mouseUp; imageDoubleClick(i) comes before the second mouseDown.
//  - Ctrl toggles an item, Shift selects the grid rectangle (rows x columns)
//    between the anchor (the item last selected without Shift) and the clicked
//    one; Ctrl+Shift adds that rectangle to the selection.
//  - Only the left button changes the selection; every button is reported by
//    mouseDown/mouseUp.
//
// Signals with reference arguments (itemDraw, dragOver) need direct connections.
class ThumbList : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class SelectionStyle { Fill, Frame, Hidden };

    explicit ThumbList(QWidget* parent = nullptr);
    ~ThumbList() override;

    // --- items -------------------------------------------------------------
    int count() const { return int(items_.size()); }
    int appendItem(const QImage& picture = QImage(), const QString& fileName = QString());
    // index is clamped to 0..count(); returns the index of the new item.
    int insertItem(int index, const QImage& picture = QImage(), const QString& fileName = QString());
    // Removing frees the items' payloads. Invalid indexes are skipped.
    void removeItem(int index);
    void removeItems(std::vector<int> indexes);
    void clear();
    // Takes the items at indexes out (in ascending order) and puts them back as
    // one run before the item that was at insertionPoint (count(): at the end).
    // Returns the new index of the first moved item, or -1 when nothing moved.
    int moveItems(std::vector<int> indexes, int insertionPoint);
    // Puts the item that was at newOrder[j] at position j, whole (payload,
    // captions and styles included). Returns false and changes nothing unless
    // newOrder is a permutation of 0..count()-1.
    bool reorder(const std::vector<int>& newOrder);

    QImage picture(int i) const;
    // The picture is kept as given: callers give reduced copies.
    void setPicture(int i, const QImage& picture);
    QString fileName(int i) const;
    void setFileName(int i, const QString& fileName);
    int fullWidth(int i) const;
    int fullHeight(int i) const;
    void setFullSize(int i, int width, int height);
    bool sizeKnown(int i) const;
    void setSizeKnown(int i, bool known);
    int tag(int i) const;
    void setTag(int i, int tag);

    // --- pictures made from files -------------------------------------------
    // Makes the picture of a file; runs on the list's loader threads (and in the
    // window thread for loadPicture). cancelled is set when the list goes away.
    using PictureLoader = std::function<QImage(const QString& fileName, const std::atomic<bool>& cancelled)>;
    void setPictureLoader(PictureLoader loader);
    // The loader's threads (at least 1; 2 unless set).
    void setLoaderThreads(int n);
    // Whether the item's picture may be released and made again from its file.
    bool isReloadable(int i) const;
    void setReloadable(int i, bool on);
    // The item holds its picture now (not released, not waiting for the loader).
    bool pictureLoaded(int i) const;
    // The item's picture; a released one is made by the loader in this thread
    // and handed out without being kept.
    QImage loadPicture(int i);
    // Scaled pictures kept for painting, in pictures.
    int imageCacheSize() const { return imageCacheSize_; }
    void setImageCacheSize(int n);
    // Pictures loaded in the background after the last visible cell.
    int lookAhead() const { return lookAhead_; }
    void setLookAhead(int n);
    // Reloadable pictures more than n places from the visible cells are released;
    // -1 keeps them all.
    int releaseDistance() const { return releaseDistance_; }
    void setReleaseDistance(int n);
    // Whether the picture of the item at a position (existing or still to come)
    // would be kept, as the view stood at the list's last update: within the
    // release distance before the first visible cell and the look-ahead or the
    // release distance after the last. Safe to call from any thread.
    std::function<bool(int index)> nearView() const;

    QString caption(int i, Caption which) const;
    void setCaption(int i, Caption which, const QString& text);
    CaptionStyle captionStyle(int i, Caption which) const;
    void setCaptionStyle(int i, Caption which, const CaptionStyle& style);
    void setCaptionColor(int i, Caption which, const QColor& color);
    void setCaptionBackground(int i, Caption which, const QColor& color);
    void setCaptionFont(int i, Caption which, const QFont& font);

    // Owned payload: freed with its item, moved with it.
    template <class T> void setPayload(int i, std::unique_ptr<T> value)
    {
        std::unique_ptr<PayloadBase> box;
        if (value)
            box = std::make_unique<PayloadBox<T>>(std::move(value));
        setPayloadBox(i, std::move(box));
    }
    // nullptr when the item has no payload of type T.
    template <class T> T* payload(int i) const
    {
        auto* box = dynamic_cast<PayloadBox<T>*>(payloadBox(i));
        return box ? box->value.get() : nullptr;
    }
    template <class T> std::unique_ptr<T> takePayload(int i)
    {
        auto* box = dynamic_cast<PayloadBox<T>*>(payloadBox(i));
        if (!box)
            return nullptr;
        std::unique_ptr<T> value = std::move(box->value);
        setPayloadBox(i, nullptr);
        return value;
    }
    bool hasPayload(int i) const { return payloadBox(i) != nullptr; }

    // --- appearance --------------------------------------------------------
    QSize thumbSize() const { return thumbSize_; }
    void setThumbSize(const QSize& size);
    int horizontalGap() const { return hGap_; }
    void setHorizontalGap(int px);
    // The gap above each thumbnail.
    int verticalGap() const { return vGap_; }
    void setVerticalGap(int px);
    // Height of each caption strip; a strip is reserved only for a caption with text.
    // A strip is never lower than one line of the list's font, and a cell never
    // lower than one strip, so no caption is cut.
    int captionHeight() const { return captionHeight_; }
    void setCaptionHeight(int px);
    int stripHeight() const { return stripHeight_; }
    QColor thumbBackground() const { return thumbBg_; }
    void setThumbBackground(const QColor& color);
    QColor viewBackground() const { return viewBg_; }
    void setViewBackground(const QColor& color);
    QColor selectionColor() const { return selectionColor_; }
    void setSelectionColor(const QColor& color);
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style);
    int selectionFrameWidth() const { return selectionFrameWidth_; }
    void setSelectionFrameWidth(int px);

    // Grid with n columns; 0: as many as fit the view.
    int gridColumns() const { return gridColumns_; }
    void setGridColumns(int n);
    // All items in one row (horizontal scrolling).
    bool singleRow() const { return singleRow_; }
    void setSingleRow(bool on);
    int columnCount() const;
    int rowCount() const;

    // --- selection ---------------------------------------------------------
    bool multiSelect() const { return multiSelect_; }
    void setMultiSelect(bool on);
    // Off: the mouse selects nothing (its events are still reported).
    bool mouseSelection() const { return mouseSelection_; }
    void setMouseSelection(bool on) { mouseSelection_ = on; }
    // Off: the arrow keys move no selection (the keys are still reported).
    bool keyboardSelection() const { return keyboardSelection_; }
    void setKeyboardSelection(bool on) { keyboardSelection_ = on; }

    // The current item: the one selected last; -1 when none is selected.
    int selectedIndex() const;
    std::vector<int> selectedIndexes() const; // ascending
    int selectedCount() const;
    bool isSelected(int i) const;
    // None of these report imageSelect.
    void select(int i); // i alone; -1 deselects all
    void setSelected(int i, bool on);
    void selectAll(); // multi-select mode only
    void deselectAll();

    // --- geometry and scrolling -------------------------------------------
    // Viewport coordinates. indexAt gives -1 outside every cell.
    int indexAt(const QPoint& pos) const;
    // Where a drop at pos inserts: the grid cell under pos (row x columns +
    // column, scroll offsets counted), at most count().
    int insertionIndexAt(const QPoint& pos) const;
    QRect itemRect(int i) const;
    void scrollToItem(int i);
    void scrollToTop();

    // --- paint locking -----------------------------------------------------
    // Nested: changes repaint nothing until the last unlock, which repaints.
    void lockUpdate();
    void unlockUpdate();
    int updateLockCount() const { return lockCount_; }

    // --- dragging within the application ----------------------------------
    static const char* const kDragMimeType;
    // Starts a drag of this list once the mouse, with the left button held,
    // has moved threshold pixels from where it is now (0: at once).
    void beginDrag(int threshold = 5);
    // A drag is pending or running.
    bool isDragging() const { return dragState_ != DragState::Idle; }
    // The drop path of a real drag, without the window system: asks target
    // (dragOver) and drops there (dragDrop) when it accepts, then reports
    // endDrag(target or nullptr). nullptr: dropped where no list takes it.
    void simulateDrop(ThumbList* target, const QPoint& pos);

signals:
    void imageSelect(int index);
    void imageClick(int index);
    void keySelect(int index);
    void imageDoubleClick(int index);
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event);
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseLeave();
    // accept starts true; with nothing connected a drag is refused.
    void dragOver(zk::ThumbList* source, const QPoint& pos, bool& accept);
    void dragDrop(zk::ThumbList* source, const QPoint& pos);
    void endDrag(zk::ThumbList* target);
    // After the default painting of each painted item; the painter is clipped
    // to the cell. thumbRect: where the picture was drawn.
    void itemDraw(QPainter& painter, int index, const QRect& thumbRect, const QRect& cellRect);

protected:
    // Runs the window system's drag; tests replace it.
    virtual void execDrag();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct PayloadBase {
        virtual ~PayloadBase() = default;
    };
    template <class T> struct PayloadBox : PayloadBase {
        explicit PayloadBox(std::unique_ptr<T> v) : value(std::move(v)) {}
        std::unique_ptr<T> value;
    };
    struct CaptionData {
        QString text;
        CaptionStyle style;
    };
    struct Item {
        quint64 id = 0;
        QImage picture;
        bool reloadable = false;
        bool requested = false; // asked of the loader, no answer yet
        bool failed = false;    // the loader made nothing of this file
        quint64 generation = 0; // changes with the file name and the picture
        QString fileName;
        int fullWidth = 0;
        int fullHeight = 0;
        bool sizeKnown = false;
        int tag = 0;
        bool selected = false;
        CaptionData captions[3];
        std::unique_ptr<PayloadBase> payload;
    };
    struct Display {
        QImage image;
        QSize box;
    };
    enum class DragState { Idle, Pending, Running };
    struct LoaderQueue;

    PayloadBase* payloadBox(int i) const;

    // Pictures made from files.
    void schedulePictures();
    void updatePictures();
    std::pair<int, int> visibleRange() const;
    void publishNearView();
    void pictureArrived(quint64 id, quint64 generation, quint64 loaderGeneration, const QImage& picture);
    void touched(Item& item);
    void setPayloadBox(int i, std::unique_ptr<PayloadBase> box);

    Item* itemAt(int i) const;
    int indexOf(const Item* item) const;
    void forget(const Item* item);
    void changed();      // contents changed: scroll bars now, repaint unless locked
    void repaintItems(); // repaint unless locked
    void updateScrollBars();
    QPoint scrollOffset() const;
    void updateStripHeight();
    QSize cellSize() const { return {thumbSize_.width(), std::max(thumbSize_.height(), stripHeight_)}; }
    QSize pitch() const { return cellSize() + QSize(hGap_, vGap_); }
    QRect contentRect(int i) const;
    QRect pictureBox(const Item& item, const QRect& cell) const;
    const QImage& displayImage(const Item& item, const QSize& box, QImage& scratch);
    void paintItem(QPainter& p, int index, const QRect& cell, QRect& thumbRect);

    // Selection helpers.
    struct Snapshot {
        std::vector<const Item*> selected;
        const Item* current = nullptr;
    };
    Snapshot snapshot() const;
    bool differs(const Snapshot& before) const;
    void setSelectedQuiet(int i, bool on);
    void deselectAllQuiet();
    void selectRectangle(int from, int to, bool add);
    void pressSelect(int index, Qt::KeyboardModifiers mods);
    void moveCurrentBy(int key);

    // Drag helpers.
    void startDrag();
    bool offerDrag(ThumbList* source, const QPoint& pos);
    void takeDrop(ThumbList* source, const QPoint& pos);
    void finishDrag();

    std::vector<std::unique_ptr<Item>> items_;
    std::unordered_map<quint64, Item*> byId_;
    quint64 nextId_ = 1;
    QCache<quint64, Display> displayCache_;
    int imageCacheSize_ = 300;
    int lookAhead_ = 0;
    int releaseDistance_ = -1;
    std::shared_ptr<const PictureLoader> loader_;
    quint64 loaderGeneration_ = 0;
    int loaderThreads_ = 2;
    struct NearView {
        std::atomic<qint64> low{std::numeric_limits<qint64>::min()};
        std::atomic<qint64> high{std::numeric_limits<qint64>::max()};
    };
    std::shared_ptr<NearView> nearView_ = std::make_shared<NearView>();
    std::unique_ptr<LoaderQueue> loaderQueue_;
    bool picturesScheduled_ = false;

    QSize thumbSize_{150, 140};
    int hGap_ = 4;
    int vGap_ = 4;
    int captionHeight_ = 15;
    int stripHeight_ = 15;
    QColor thumbBg_{Qt::white};
    QColor viewBg_;
    QColor selectionColor_;
    SelectionStyle selectionStyle_ = SelectionStyle::Fill;
    int selectionFrameWidth_ = 2;
    int gridColumns_ = 0;
    bool singleRow_ = false;

    bool multiSelect_ = false;
    bool mouseSelection_ = true;
    bool keyboardSelection_ = true;
    const Item* current_ = nullptr;
    const Item* anchor_ = nullptr;

    int lockCount_ = 0;
    bool painting_ = false;

    // Mouse state.
    const Item* pressItem_ = nullptr;
    const Item* collapseTo_ = nullptr; // release leaves this item alone selected
    bool pressed_ = false;
    bool doubleClicked_ = false;
    QPoint lastMousePos_;

    DragState dragState_ = DragState::Idle;
    QPoint dragOrigin_;
    int dragThreshold_ = 5;
    QPointer<ThumbList> dropTarget_;
};

} // namespace zk
