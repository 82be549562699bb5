/*
 * Keeps an ordered list of thumbnail items and draws them as a grid or a single row with optional
 * caption strips. Each item is owned through a unique_ptr and can also be found through byId_ by
 * an id that is never reused. Layout changes go through changed(), which resets the scroll bars,
 * repaints and schedules one deferred updatePictures per event-loop pass. That pass drops
 * reloadable pictures far from view and queues loads near it to worker threads, whose answers come
 * back as queued calls matched by id and generation. The selection lives in per-item flags plus
 * the current_, anchor_ and collapseTo_ pointers, which forget clears before an item is freed.
 */
#include "platform/ui/ThumbList.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace zk {

// The marker format every drag from a list carries; dragSource accepts only drags that have it.
const char* const ThumbList::kDragMimeType = "application/x-zenkavo-thumblist";

namespace {

bool paintsDirectly(QImage::Format f)
{
    // The formats drawn without conversion; any other picture gets a converted copy in the display
    // cache.
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
}
} // namespace

ThumbList::ThumbList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Tracking makes mouseMove fire, and emit, even with no button held.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // paintEvent fills the whole dirty area itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    selectionColor_ = palette().color(QPalette::Highlight);
    viewBg_ = palette().color(QPalette::Window);
    // Each cached display image costs 1, so the cache size is a count of images.
    displayCache_.setMaxCost(imageCacheSize_);
    updateStripHeight();
    updateScrollBars();
}

// The requests to the loader and its threads. The window thread replaces the
// queue whenever the view moves; the threads take from its front and post each
// picture back to the list as a queued call.
struct ThumbList::LoaderQueue {
    // A request carries the item's id and generation and the loader generation at the time of
    // asking, so pictureArrived can recognise an answer about a changed item or loader. The shared
    // loader stays alive for a thread still running it after setPictureLoader replaced it.
    struct Request {
        quint64 id;
        quint64 generation;
        quint64 loaderGeneration;
        QString fileName;
        std::shared_ptr<const PictureLoader> loader;
    };
    std::mutex m;
    std::condition_variable wake;
    std::deque<Request> queue;
    bool stop = false;
    // Passed to every loader call, so that a long load can give up once the queue is being
    // destroyed.
    std::atomic<bool> cancelled{false};
    std::vector<std::thread> threads;

    ~LoaderQueue()
    {
        {
            std::lock_guard lock(m);
            stop = true;
            // Requests not started are dropped under the lock, so no thread begins a new load
            // after stop.
            queue.clear();
        }
        cancelled = true;
        wake.notify_all();
        for (auto& t : threads)
            t.join();
    }

    void run(ThumbList* list)
    {
        std::unique_lock lock(m);
        for (;;) {
            // Sleeps until there is work or stop; stop wins even when requests remain.
            wake.wait(lock, [&] { return stop || !queue.empty(); });
            if (stop)
                return;
            Request r = std::move(queue.front());
            queue.pop_front();
            // The lock is free while the loader runs, so the window thread can replace the queue
            // and other threads can take requests meanwhile.
            lock.unlock();
            QImage picture;
            try {
                // A loader that throws counts as a failed load, the same as a null picture.
                picture = (*r.loader)(r.fileName, cancelled);
            } catch (...) {
                picture = QImage();
            }
            // The answer is posted to the list as a queued call, so pictureArrived runs on the
            // list's own thread and never on a loader thread.
            QMetaObject::invokeMethod(
                list,
                [list, id = r.id, gen = r.generation, lgen = r.loaderGeneration, picture] {
                    list->pictureArrived(id, gen, lgen, picture);
                },
                Qt::QueuedConnection);
            lock.lock();
        }
    }
};

// The loader's threads end before the items they were asked about.
ThumbList::~ThumbList()
{
    loaderQueue_.reset();
}

// --- items -----------------------------------------------------------------

ThumbList::Item* ThumbList::itemAt(int i) const
{
    // An index out of range gives null, which each accessor below turns into a default value or no
    // action.
    return i >= 0 && i < count() ? items_[size_t(i)].get() : nullptr;
}

int ThumbList::indexOf(const Item* item) const
{
    if (!item)
        return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return int(i);
    return -1;
}

void ThumbList::forget(const Item* item)
{
    // Raw pointers to the item are cleared before it is freed, so no later selection or mouse step
    // reads a dead item.
    if (current_ == item)
        current_ = nullptr;
    if (anchor_ == item)
        anchor_ = nullptr;
    if (pressItem_ == item)
        pressItem_ = nullptr;
    if (collapseTo_ == item)
        collapseTo_ = nullptr;
    displayCache_.remove(item->id);
    // Once the id is gone, a loader answer still on its way finds no item and is dropped.
    byId_.erase(item->id);
}

int ThumbList::appendItem(const QImage& picture, const QString& fileName)
{
    return insertItem(count(), picture, fileName);
}

int ThumbList::insertItem(int index, const QImage& picture, const QString& fileName)
{
    // Example: on three items, -5 inserts at the front and 100 appends at 3.
    index = std::clamp(index, 0, count());
    auto item = std::make_unique<Item>();
    // Ids only grow, so an answer about a removed item can never land on a newer one.
    item->id = nextId_++;
    byId_[item->id] = item.get();
    item->picture = picture;
    item->fileName = fileName;
    // Every caption starts with the list's present font.
    for (auto& c : item->captions)
        c.style.font = font();
    items_.insert(items_.begin() + index, std::move(item));
    changed();
    return index;
}

void ThumbList::removeItem(int index)
{
    removeItems({index});
}

void ThumbList::removeItems(std::vector<int> indexes)
{
    // Out-of-range and repeated indexes are harmless: each position is flagged at most once, and
    // nothing happens when none is valid.
    std::vector<char> doomed(items_.size(), 0);
    bool any = false;
    for (int i : indexes) {
        if (i >= 0 && i < count()) {
            doomed[size_t(i)] = 1;
            any = true;
        }
    }
    if (!any)
        return;
    std::vector<std::unique_ptr<Item>> kept;
    kept.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        // forget runs before the item leaves the vector, while its pointer is still valid to
        // compare.
        if (doomed[i])
            forget(items_[i].get());
        else
            kept.push_back(std::move(items_[i]));
    }
    // The removed items (and their payloads) go with the old vector.
    items_.swap(kept);
    kept.clear();
    changed();
}

void ThumbList::clear()
{
    // All item pointers and the id map are emptied before the items themselves are freed.
    current_ = anchor_ = pressItem_ = collapseTo_ = nullptr;
    displayCache_.clear();
    byId_.clear();
    std::vector<std::unique_ptr<Item>> old;
    old.swap(items_);
    old.clear();
    changed();
}

int ThumbList::moveItems(std::vector<int> indexes, int insertionPoint)
{
    // Indexes are sorted, made unique and trimmed to the valid range, so the moved items keep
    // their relative order.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(), [this](int i) { return i < 0 || i >= count(); }),
                  indexes.end());
    if (indexes.empty())
        return -1;
    insertionPoint = std::clamp(insertionPoint, 0, count());
    std::vector<char> moving(items_.size(), 0);
    for (int i : indexes)
        moving[size_t(i)] = 1;

    std::vector<std::unique_ptr<Item>> result;
    result.reserve(items_.size());
    int firstMoved = -1;
    auto putMoved = [&] {
        firstMoved = int(result.size());
        for (int i : indexes)
            result.push_back(std::move(items_[size_t(i)]));
    };
    for (int i = 0; i < count(); ++i) {
        // The insertion point counts positions in the old list. Example: moving {0} to 3 in A B C
        // D gives B C A D and returns 2; moving {1,3} to 0 in A B C D E gives B D A C E and
        // returns 0.
        if (i == insertionPoint)
            putMoved();
        if (!moving[size_t(i)])
            result.push_back(std::move(items_[size_t(i)]));
    }
    // An insertion point at the end appends the moved items after all the others.
    if (insertionPoint == count())
        putMoved();
    items_.swap(result);
    changed();
    return firstMoved;
}

bool ThumbList::reorder(const std::vector<int>& newOrder)
{
    // newOrder[k] is the old index placed at k, and it must be a permutation; otherwise nothing
    // changes and false is returned. Example: {2,0,1} on A B C gives C A B.
    if (newOrder.size() != items_.size())
        return false;
    std::vector<char> seen(items_.size(), 0);
    for (int i : newOrder) {
        if (i < 0 || i >= count() || seen[size_t(i)])
            return false;
        seen[size_t(i)] = 1;
    }
    std::vector<std::unique_ptr<Item>> result;
    result.reserve(items_.size());
    for (int i : newOrder)
        result.push_back(std::move(items_[size_t(i)]));
    items_.swap(result);
    changed();
    return true;
}

QImage ThumbList::picture(int i) const
{
    const Item* it = itemAt(i);
    return it ? it->picture : QImage();
}

void ThumbList::setPicture(int i, const QImage& picture)
{
    if (Item* it = itemAt(i)) {
        it->picture = picture;
        // A new picture invalidates any load under way for this item and its cached display image.
        touched(*it);
        repaintItems();
    }
}

QString ThumbList::fileName(int i) const
{
    const Item* it = itemAt(i);
    return it ? it->fileName : QString();
}

void ThumbList::setFileName(int i, const QString& fileName)
{
    // Only a real change invalidates pending loads, so setting the same name again costs nothing.
    if (Item* it = itemAt(i); it && it->fileName != fileName) {
        it->fileName = fileName;
        touched(*it);
    }
}

int ThumbList::fullWidth(int i) const
{
    const Item* it = itemAt(i);
    return it ? it->fullWidth : 0;
}

int ThumbList::fullHeight(int i) const
{
    const Item* it = itemAt(i);
    return it ? it->fullHeight : 0;
}

void ThumbList::setFullSize(int i, int width, int height)
{
    if (Item* it = itemAt(i)) {
        // Stored only: nothing is repainted or reloaded.
        it->fullWidth = width;
        it->fullHeight = height;
    }
}

bool ThumbList::sizeKnown(int i) const
{
    const Item* it = itemAt(i);
    return it && it->sizeKnown;
}

void ThumbList::setSizeKnown(int i, bool known)
{
    if (Item* it = itemAt(i))
        it->sizeKnown = known;
}

int ThumbList::tag(int i) const
{
    const Item* it = itemAt(i);
    return it ? it->tag : 0;
}

void ThumbList::setTag(int i, int tag)
{
    if (Item* it = itemAt(i))
        it->tag = tag;
}

QString ThumbList::caption(int i, Caption which) const
{
    const Item* it = itemAt(i);
    return it ? it->captions[int(which)].text : QString();
}

void ThumbList::setCaption(int i, Caption which, const QString& text)
{
    Item* it = itemAt(i);
    // An unchanged text returns early without asking for a repaint.
    if (!it || it->captions[int(which)].text == text)
        return;
    it->captions[int(which)].text = text;
    repaintItems();
}

CaptionStyle ThumbList::captionStyle(int i, Caption which) const
{
    const Item* it = itemAt(i);
    return it ? it->captions[int(which)].style : CaptionStyle{font(), Qt::black, QColor()};
}

void ThumbList::setCaptionStyle(int i, Caption which, const CaptionStyle& style)
{
    if (Item* it = itemAt(i)) {
        it->captions[int(which)].style = style;
        repaintItems();
    }
}

void ThumbList::setCaptionColor(int i, Caption which, const QColor& color)
{
    if (Item* it = itemAt(i)) {
        it->captions[int(which)].style.color = color;
        repaintItems();
    }
}

void ThumbList::setCaptionBackground(int i, Caption which, const QColor& color)
{
    if (Item* it = itemAt(i)) {
        it->captions[int(which)].style.background = color;
        repaintItems();
    }
}

void ThumbList::setCaptionFont(int i, Caption which, const QFont& font)
{
    if (Item* it = itemAt(i)) {
        it->captions[int(which)].style.font = font;
        repaintItems();
    }
}

ThumbList::PayloadBase* ThumbList::payloadBox(int i) const
{
    const Item* it = itemAt(i);
    return it ? it->payload.get() : nullptr;
}

void ThumbList::setPayloadBox(int i, std::unique_ptr<PayloadBase> box)
{
    // An invalid index frees the payload at once instead of keeping it nowhere.
    if (Item* it = itemAt(i))
        it->payload = std::move(box);
}

// --- pictures made from files ---------------------------------------------------

void ThumbList::touched(Item& item)
{
    // Bumping the generation makes pictureArrived treat any answer already asked for as stale;
    // clearing failed lets the item be asked again.
    ++item.generation;
    item.failed = false;
    displayCache_.remove(item.id);
}

void ThumbList::setPictureLoader(PictureLoader loader)
{
    // An empty loader is kept as null, which stops updatePictures from asking for anything.
    loader_ = loader ? std::make_shared<const PictureLoader>(std::move(loader)) : nullptr;
    // Answers from the old loader arrive with the old loader generation and are discarded.
    ++loaderGeneration_;
    for (auto& it : items_)
        it->failed = false;
    schedulePictures();
}

void ThumbList::setLoaderThreads(int n)
{
    // Read only when threads are started; lowering it later stops no thread that already runs.
    loaderThreads_ = std::max(1, n);
}

bool ThumbList::isReloadable(int i) const
{
    const Item* it = itemAt(i);
    return it && it->reloadable;
}

void ThumbList::setReloadable(int i, bool on)
{
    Item* it = itemAt(i);
    if (!it || it->reloadable == on)
        return;
    it->reloadable = on;
    // Answers already asked for under the old setting are made stale.
    ++it->generation;
    schedulePictures();
}

bool ThumbList::pictureLoaded(int i) const
{
    const Item* it = itemAt(i);
    return it && !it->picture.isNull();
}

QImage ThumbList::loadPicture(int i)
{
    const Item* it = itemAt(i);
    if (!it)
        return QImage();
    // A held picture is returned as is; a load is tried only for a reloadable item whose picture
    // is gone.
    if (!it->picture.isNull() || !it->reloadable || !loader_)
        return it->picture;
    // Never set, so the loader runs to its end on the calling thread; the result is returned but
    // not stored in the item.
    const std::atomic<bool> notCancelled{false};
    try {
        return (*loader_)(it->fileName, notCancelled);
    } catch (...) {
        return QImage();
    }
}

void ThumbList::setImageCacheSize(int n)
{
    imageCacheSize_ = std::max(1, n);
    displayCache_.setMaxCost(imageCacheSize_);
}

void ThumbList::setLookAhead(int n)
{
    lookAhead_ = std::max(0, n);
    schedulePictures();
}

void ThumbList::setReleaseDistance(int n)
{
    // Values below -1 become -1, which keeps every picture, both here and in updatePictures.
    releaseDistance_ = std::max(-1, n);
    schedulePictures();
}

// The positions whose pictures are kept, for producers on other threads: the
// cells the view holds at its scroll offsets, whether items fill them yet or not.
void ThumbList::publishNearView()
{
    constexpr qint64 kAll = std::numeric_limits<qint64>::max();
    if (releaseDistance_ < 0) {
        nearView_->low = std::numeric_limits<qint64>::min();
        nearView_->high = kAll;
        return;
    }
    const QRect area(scrollOffset(), viewport()->size().expandedTo(QSize(1, 1)));
    const QSize pt = pitch();
    const qint64 cols = singleRow_ ? 1 : columnCount();
    // Example: 5 columns, a pitch of 100x120, a scroll offset of 240 and a viewport height of 360
    // cover rows 2 to 4, so first is 10 and last is 24. With a release distance of 10 and a
    // look-ahead of 20, the near range is 0..44.
    const qint64 first = singleRow_ ? area.left() / pt.width() : qint64(area.top() / pt.height()) * cols;
    const qint64 last = singleRow_ ? area.right() / pt.width() : qint64(area.bottom() / pt.height() + 1) * cols - 1;
    nearView_->low = first - releaseDistance_;
    // The larger of the two reaches ahead, so pictures about to be asked for also count as near.
    nearView_->high = last + std::max(lookAhead_, releaseDistance_);
}

// One update for any number of changes in one pass of the event loop.
void ThumbList::schedulePictures()
{
    if (picturesScheduled_)
        return;
    // Example: a hundred appendItem calls in a row queue one updatePictures call, which runs when
    // the event loop turns.
    picturesScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            picturesScheduled_ = false;
            updatePictures();
        },
        Qt::QueuedConnection);
}

// The first and last item of the cells in view (or about to be: the scroll
// offsets count, not whether the window is shown); {0, -1} for an empty list.
std::pair<int, int> ThumbList::visibleRange() const
{
    if (items_.empty())
        return {0, -1};
    const QRect area(scrollOffset(), viewport()->size().expandedTo(QSize(1, 1)));
    const QSize pt = pitch();
    const int cols = columnCount();
    // Example: 4 columns, a pitch of 100x100, an offset of (0,150) and a viewport of 400x250 cover
    // rows 1 to 3, so first is 4 and last is 15, clamped to count()-1.
    const int c0 = std::clamp(area.left() / pt.width(), 0, cols - 1);
    const int c1 = std::clamp(area.right() / pt.width(), c0, cols - 1);
    const int r0 = std::max(0, area.top() / pt.height());
    const int r1 = std::max(r0, area.bottom() / pt.height());
    const int first = std::min(count() - 1, r0 * cols + c0);
    const int last = std::min(count() - 1, r1 * cols + c1);
    return {first, last};
}

std::function<bool(int)> ThumbList::nearView() const
{
    // The predicate holds the shared bounds themselves, so it sees every later publishNearView.
    return [near = nearView_](int index) { return index >= near->low && index <= near->high; };
}

void ThumbList::updatePictures()
{
    // Take back the requests no thread has started: they are asked again below
    // in the order the view now wants.
    if (loaderQueue_) {
        std::deque<LoaderQueue::Request> dropped;
        {
            std::lock_guard lock(loaderQueue_->m);
            // Requests a thread has already taken are not here; their items stay requested until
            // their answers arrive.
            dropped.swap(loaderQueue_->queue);
        }
        for (const auto& r : dropped) {
            if (auto found = byId_.find(r.id); found != byId_.end())
                found->second->requested = false;
        }
    }
    publishNearView();
    if (items_.empty())
        return;
    const auto [first, last] = visibleRange();

    // Example: with first 10, last 20 and a release distance of 5, reloadable items outside 5..25
    // lose their pictures and cached images.
    if (releaseDistance_ >= 0) {
        const qint64 low = qint64(first) - releaseDistance_;
        const qint64 high = qint64(last) + releaseDistance_;
        for (int i = 0; i < count(); ++i) {
            Item& it = *items_[size_t(i)];
            if (it.reloadable && !it.picture.isNull() && (i < low || i > high)) {
                it.picture = QImage();
                displayCache_.remove(it.id);
            }
        }
    }
    if (!loader_)
        return;

    std::deque<LoaderQueue::Request> wanted;
    // Example: last 20 with a look-ahead of 8 in a list of 25 asks up to item 24.
    const int end = int(std::min<qint64>(count() - 1, qint64(last) + lookAhead_));
    for (int i = first; i <= end; ++i) {
        Item& it = *items_[size_t(i)];
        // Non-reloadable items, items that hold a picture, items already asked for and items that
        // failed are skipped.
        if (!it.reloadable || !it.picture.isNull() || it.requested || it.failed)
            continue;
        it.requested = true;
        wanted.push_back({it.id, it.generation, loaderGeneration_, it.fileName, loader_});
    }
    if (wanted.empty())
        return;
    if (!loaderQueue_)
        loaderQueue_ = std::make_unique<LoaderQueue>();
    LoaderQueue& q = *loaderQueue_;
    {
        std::lock_guard lock(q.m);
        // The queue was emptied above, so it now holds only what the view wants, in view order.
        q.queue = std::move(wanted);
    }
    // Threads are started on the first request and only up to loaderThreads_; they live until the
    // queue is destroyed.
    while (int(q.threads.size()) < loaderThreads_)
        q.threads.emplace_back([&q, this] { q.run(this); });
    q.wake.notify_all();
}

void ThumbList::pictureArrived(quint64 id, quint64 generation, quint64 loaderGeneration, const QImage& picture)
{
    const auto found = byId_.find(id);
    if (found == byId_.end())
        return; // removed meanwhile
    Item& it = *found->second;
    // Cleared first, so that every return below leaves the item free to be asked again.
    it.requested = false;
    // A stale answer is discarded and the item is simply scheduled again.
    if (it.generation != generation || loaderGeneration != loaderGeneration_) {
        // Its file, picture or loader changed meanwhile: ask again.
        schedulePictures();
        return;
    }
    // The answer is dropped when a picture was set meanwhile or the item is no longer reloadable.
    if (!it.reloadable || !it.picture.isNull())
        return;
    if (picture.isNull()) {
        // A failed item is not asked again until touched or until a new loader is set.
        it.failed = true;
        return;
    }
    it.picture = picture;
    displayCache_.remove(it.id);
    repaintItems();
}

// --- appearance --------------------------------------------------------------

void ThumbList::setThumbSize(const QSize& size)
{
    // Sides below 1 become 1, which keeps the pitch divisions elsewhere away from zero.
    const QSize s(std::max(1, size.width()), std::max(1, size.height()));
    if (s == thumbSize_)
        return;
    thumbSize_ = s;
    changed();
}

void ThumbList::setHorizontalGap(int px)
{
    hGap_ = std::max(0, px);
    changed();
}

void ThumbList::setVerticalGap(int px)
{
    vGap_ = std::max(0, px);
    changed();
}

void ThumbList::setCaptionHeight(int px)
{
    captionHeight_ = std::max(0, px);
    updateStripHeight();
    changed();
}

void ThumbList::updateStripHeight()
{
    // One line, centred, with room for the ink of accented capitals and of
    // descenders where a font draws them beyond its ascent or descent.
    const QFontMetrics fm(font());
    const QRect ink = fm.tightBoundingRect(QStringLiteral(u"ŻÓŚĆŃŹĄĘgjpqy"));
    const int beyond = std::max({0, -ink.top() - fm.ascent(), ink.bottom() + 1 - fm.descent()});
    // Example: a font height of 16 with ink 2 px beyond its metrics gives 16 + 2*3 = 22; a caption
    // height of 20 still yields 22, and one of 30 yields 30.
    stripHeight_ = std::max(captionHeight_, fm.height() + (beyond > 0 ? 2 * (beyond + 1) : 0));
}

void ThumbList::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the strip height and therefore every picture box.
    if (event->type() == QEvent::FontChange) {
        updateStripHeight();
        changed();
    }
}

void ThumbList::setThumbBackground(const QColor& color)
{
    thumbBg_ = color;
    repaintItems();
}

void ThumbList::setViewBackground(const QColor& color)
{
    viewBg_ = color;
    repaintItems();
}

void ThumbList::setSelectionColor(const QColor& color)
{
    selectionColor_ = color;
    repaintItems();
}

void ThumbList::setSelectionStyle(SelectionStyle style)
{
    selectionStyle_ = style;
    repaintItems();
}

void ThumbList::setSelectionFrameWidth(int px)
{
    selectionFrameWidth_ = std::max(0, px);
    repaintItems();
}

void ThumbList::setGridColumns(int n)
{
    gridColumns_ = std::max(0, n);
    changed();
}

void ThumbList::setSingleRow(bool on)
{
    singleRow_ = on;
    changed();
}

int ThumbList::columnCount() const
{
    // A single row has one column per item, so every item lies in row 0.
    if (singleRow_)
        return std::max(1, count());
    if (gridColumns_ > 0)
        return gridColumns_;
    // Example: a viewport 530 wide, a horizontal gap of 10 and a pitch 130 wide give 520/130 = 4
    // columns; at least one column is always returned.
    return std::max(1, (viewport()->width() - hGap_) / pitch().width());
}

int ThumbList::rowCount() const
{
    if (items_.empty())
        return 0;
    const int cols = columnCount();
    // A rounded-up division: 10 items in 4 columns make 3 rows.
    return (count() + cols - 1) / cols;
}

// --- selection -----------------------------------------------------------------

void ThumbList::setMultiSelect(bool on)
{
    multiSelect_ = on;
    // Leaving multi-selection keeps the current item, or else the first selected one.
    if (!on && selectedCount() > 1) {
        int keep = selectedIndex();
        if (keep < 0)
            keep = selectedIndexes().front();
        select(keep);
    }
}

int ThumbList::selectedIndex() const
{
    return indexOf(current_);
}

std::vector<int> ThumbList::selectedIndexes() const
{
    std::vector<int> out;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->selected)
            out.push_back(int(i));
    return out;
}

int ThumbList::selectedCount() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](const auto& it) { return it->selected; }));
}

bool ThumbList::isSelected(int i) const
{
    const Item* it = itemAt(i);
    return it && it->selected;
}

void ThumbList::select(int i)
{
    // An invalid index just clears the selection.
    deselectAllQuiet();
    if (Item* it = itemAt(i)) {
        it->selected = true;
        current_ = anchor_ = it;
    }
    repaintItems();
}

void ThumbList::setSelected(int i, bool on)
{
    // Without multi-selection, selecting an item replaces the whole selection.
    if (on && !multiSelect_) {
        select(i);
        return;
    }
    setSelectedQuiet(i, on);
    repaintItems();
}

void ThumbList::selectAll()
{
    // Ignored without multi-selection; the first item becomes current only when there was none.
    if (!multiSelect_)
        return;
    for (auto& it : items_)
        it->selected = true;
    if (!current_ && !items_.empty())
        current_ = anchor_ = items_.front().get();
    repaintItems();
}

void ThumbList::deselectAll()
{
    deselectAllQuiet();
    repaintItems();
}

void ThumbList::setSelectedQuiet(int i, bool on)
{
    Item* it = itemAt(i);
    if (!it)
        return;
    it->selected = on;
    if (on) {
        // The anchor is kept when an item is deselected, so a later Shift click still ranges from
        // it.
        current_ = anchor_ = it;
    } else if (current_ == it) {
        // The current item falls back on the last item still selected.
        current_ = nullptr;
        for (auto r = items_.rbegin(); r != items_.rend(); ++r) {
            if ((*r)->selected) {
                current_ = r->get();
                break;
            }
        }
    }
}

void ThumbList::deselectAllQuiet()
{
    for (auto& it : items_)
        it->selected = false;
    current_ = nullptr;
    // The anchor survives, so Shift after a cleared selection still ranges from the last anchor.
    collapseTo_ = nullptr;
}

ThumbList::Snapshot ThumbList::snapshot() const
{
    Snapshot s;
    for (const auto& it : items_)
        if (it->selected)
            s.selected.push_back(it.get());
    s.current = current_;
    return s;
}

bool ThumbList::differs(const Snapshot& before) const
{
    // Two snapshots are equal only with the same current item and the same selected items in list
    // order.
    if (before.current != current_)
        return true;
    size_t k = 0;
    for (const auto& it : items_) {
        if (!it->selected)
            continue;
        if (k >= before.selected.size() || before.selected[k] != it.get())
            return true;
        ++k;
    }
    return k != before.selected.size();
}

void ThumbList::selectRectangle(int from, int to, bool add)
{
    const int cols = columnCount();
    // The selection is a block of rows and columns, not a linear range. Example: with 4 columns,
    // from 1 to 10 selects 1, 2, 5, 6, 9 and 10; cells past the last item are skipped.
    const int r0 = std::min(from / cols, to / cols), r1 = std::max(from / cols, to / cols);
    const int c0 = std::min(from % cols, to % cols), c1 = std::max(from % cols, to % cols);
    if (!add)
        for (auto& it : items_)
            it->selected = false;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (Item* it = itemAt(r * cols + c))
                it->selected = true;
}

void ThumbList::pressSelect(int index, Qt::KeyboardModifiers mods)
{
    // Without multi-selection, Ctrl and Shift act as if they were not held.
    const bool ctrl = multiSelect_ && (mods & Qt::ControlModifier);
    const bool shift = multiSelect_ && (mods & Qt::ShiftModifier);
    const Snapshot before = snapshot();
    Item* it = itemAt(index);
    if (!it) {
        // A press on empty space clears a multi-selection only without modifiers; in single mode
        // it changes nothing.
        if (!multiSelect_ || ctrl || shift)
            return;
        deselectAllQuiet();
    } else if (shift) {
        // Shift ranges from the anchor, else from the current item, else from the pressed item
        // alone.
        int from = indexOf(anchor_);
        if (from < 0)
            from = indexOf(current_);
        if (from < 0)
            from = index;
        anchor_ = itemAt(from);
        // Ctrl together with Shift adds the block to the present selection instead of replacing
        // it.
        selectRectangle(from, index, ctrl);
        current_ = it;
    } else if (ctrl) {
        setSelectedQuiet(index, !it->selected);
    } else if (multiSelect_ && it->selected && selectedCount() > 1) {
        // Keep the selection for a drag; the release without one narrows it.
        current_ = anchor_ = it;
        collapseTo_ = it;
        repaintItems();
        return;
    } else {
        deselectAllQuiet();
        it->selected = true;
        current_ = anchor_ = it;
    }
    repaintItems();
    // imageSelect fires only when the selection or the current item really changed.
    if (differs(before))
        emit imageSelect(selectedIndex());
}

void ThumbList::moveCurrentBy(int key)
{
    const int n = count();
    if (n == 0)
        return;
    const int cur = selectedIndex();
    const int cols = columnCount();
    // A page is the number of whole cells the viewport holds: columns times visible rows in a
    // grid, or visible cells in a single row.
    const int page = singleRow_ ? std::max(1, viewport()->width() / pitch().width())
                                : cols * std::max(1, viewport()->height() / pitch().height());
    int target = -1;
    switch (key) {
    case Qt::Key_Left:
        target = cur - 1;
        break;
    case Qt::Key_Right:
        target = cur + 1;
        break;
    case Qt::Key_Up:
        // Up and Down do nothing in a single row.
        target = singleRow_ ? -1 : cur - cols;
        break;
    case Qt::Key_Down:
        target = singleRow_ ? -1 : cur + cols;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    case Qt::Key_PageUp:
        target = std::max(0, cur - page);
        break;
    case Qt::Key_PageDown:
        target = std::min(n - 1, cur + page);
        break;
    default:
        return;
    }
    // With nothing current, any navigation key selects the first item.
    if (cur < 0)
        target = 0;
    // Example: with 5 columns, 7 items and item 3 current, Down targets 8, which is out of range,
    // so nothing moves.
    if (target < 0 || target >= n)
        return;
    const Snapshot before = snapshot();
    deselectAllQuiet();
    items_[size_t(target)]->selected = true;
    current_ = anchor_ = items_[size_t(target)].get();
    scrollToItem(target);
    repaintItems();
    if (differs(before)) {
        emit imageSelect(target);
        emit keySelect(target);
    }
}

// --- geometry ------------------------------------------------------------------

QPoint ThumbList::scrollOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect ThumbList::contentRect(int i) const
{
    const int cols = columnCount();
    const QSize p = pitch();
    // Example: gaps of 10, a pitch of 130x150 and 4 columns put item 5 at (140,160) in content
    // coordinates.
    return QRect(QPoint(hGap_ + (i % cols) * p.width(), vGap_ + (i / cols) * p.height()), cellSize());
}

QRect ThumbList::itemRect(int i) const
{
    if (i < 0 || i >= count())
        return QRect();
    return contentRect(i).translated(-scrollOffset());
}

int ThumbList::indexAt(const QPoint& pos) const
{
    const QPoint c = pos + scrollOffset() - QPoint(hGap_, vGap_);
    if (c.x() < 0 || c.y() < 0)
        return -1;
    const QSize p = pitch();
    // A point past a cell's width or height within its pitch falls in a gap and hits no item.
    if (c.x() % p.width() >= cellSize().width() || c.y() % p.height() >= cellSize().height())
        return -1;
    const int col = c.x() / p.width();
    const int row = c.y() / p.height();
    const int cols = columnCount();
    if (col >= cols)
        return -1;
    const int i = row * cols + col;
    return i < count() ? i : -1;
}

int ThumbList::insertionIndexAt(const QPoint& pos) const
{
    const QPoint c = pos + scrollOffset();
    const QSize p = pitch();
    const int cols = columnCount();
    // A grid clamps to the last column, so a point right of it maps before that column's item; a
    // single row may answer count(), after the last item.
    const int col = std::clamp(c.x() / p.width(), 0, singleRow_ ? count() : cols - 1);
    const int row = std::max(0, c.y() / p.height());
    return std::clamp(row * cols + col, 0, count());
}

void ThumbList::scrollToItem(int i)
{
    const QRect r = itemRect(i);
    if (r.isNull())
        return;
    const QRect vp = viewport()->rect();
    QScrollBar* v = verticalScrollBar();
    // The view scrolls only as far as needed, leaving the gap as a margin on the side the item
    // enters from.
    if (r.top() < vp.top())
        v->setValue(v->value() + r.top() - vGap_);
    else if (r.bottom() > vp.bottom())
        v->setValue(v->value() + r.bottom() - vp.bottom() + vGap_);
    QScrollBar* h = horizontalScrollBar();
    if (r.left() < vp.left())
        h->setValue(h->value() + r.left() - hGap_);
    else if (r.right() > vp.right())
        h->setValue(h->value() + r.right() - vp.right() + hGap_);
}

void ThumbList::scrollToTop()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void ThumbList::updateScrollBars()
{
    const QSize vp = viewport()->size();
    const QSize p = pitch();
    const int rows = rowCount();
    // The content is as wide as the columns actually used, so a short single row gets no needless
    // horizontal range.
    const int width = rows > 0 ? hGap_ + std::min(columnCount(), count()) * p.width() : 0;
    const int height = rows > 0 ? vGap_ + rows * p.height() : 0;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, width - vp.width()));
    h->setPageStep(std::max(1, vp.width()));
    h->setSingleStep(std::max(1, p.width() / 4));
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, height - vp.height()));
    v->setPageStep(std::max(1, vp.height()));
    v->setSingleStep(std::max(1, p.height() / 4));
}

// --- painting ------------------------------------------------------------------

void ThumbList::lockUpdate()
{
    // Locks nest; only the last unlock refreshes.
    ++lockCount_;
}

void ThumbList::unlockUpdate()
{
    // An extra unlock is ignored rather than driving the count below zero.
    if (lockCount_ == 0)
        return;
    if (--lockCount_ == 0) {
        updateScrollBars();
        viewport()->update();
    }
}

void ThumbList::changed()
{
    // Scroll bars first, so that the repaint and the visible range use the new layout.
    updateScrollBars();
    repaintItems();
    schedulePictures();
}

void ThumbList::repaintItems()
{
    // A change made while painting (an overlay storing what it read) shows at
    // the next paint; asking for another would paint without end.
    if (lockCount_ == 0 && !painting_)
        viewport()->update();
}

QRect ThumbList::pictureBox(const Item& item, const QRect& cell) const
{
    int top = cell.top();
    int bottom = cell.bottom() + 1;
    // Example: a 150-high cell with a 22-high strip and Top and Bottom captions leaves a box
    // starting 22 px down and 106 px high.
    if (!item.captions[int(Caption::Top)].text.isEmpty())
        top += stripHeight_;
    if (!item.captions[int(Caption::Bottom)].text.isEmpty())
        bottom -= stripHeight_;
    if (!item.captions[int(Caption::Info)].text.isEmpty())
        bottom -= stripHeight_;
    return QRect(cell.left(), top, cell.width(), std::max(0, bottom - top));
}

const QImage& ThumbList::displayImage(const Item& item, const QSize& box, QImage& scratch)
{
    const QSize size = item.picture.size();
    const bool fits = size.width() <= box.width() && size.height() <= box.height();
    // A fitting picture in a paintable format is drawn as it is and never cached.
    if (fits && paintsDirectly(item.picture.format()))
        return item.picture;
    // A fitting picture that needs only conversion is keyed by an empty size, so any box it still
    // fits in reuses it.
    const QSize key = fits ? QSize() : box;
    if (Display* d = displayCache_.object(item.id); d && d->box == key)
        return d->image;
    QImage out = fits ? item.picture : item.picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!out.isNull() && !paintsDirectly(out.format()))
        out = out.convertToFormat(out.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Should the cache refuse the entry, scratch holds the image so the returned reference stays
    // valid for this paint.
    if (displayCache_.insert(item.id, new Display{out, key}, 1))
        return displayCache_.object(item.id)->image;
    scratch = out;
    return scratch;
}

void ThumbList::paintItem(QPainter& p, int index, const QRect& cell, QRect& thumbRect)
{
    const Item& it = *items_[size_t(index)];
    const bool marked = it.selected && selectionStyle_ != SelectionStyle::Hidden;
    // The Fill style paints the whole cell in the selection colour; any other style paints it in
    // the thumbnail background.
    p.fillRect(cell, marked && selectionStyle_ == SelectionStyle::Fill ? selectionColor_ : thumbBg_);

    const QRect box = pictureBox(it, cell);
    // Without a picture, thumbRect is an empty rectangle at the box centre, so itemDraw still gets
    // a position.
    thumbRect = QRect(box.center(), QSize(0, 0));
    if (!it.picture.isNull() && !box.isEmpty()) {
        QImage scratch;
        const QImage& img = displayImage(it, box.size(), scratch);
        if (!img.isNull()) {
            // The picture is centred in its box, so a narrow picture leaves equal margins on both
            // sides.
            thumbRect = QRect(
                QPoint(box.left() + (box.width() - img.width()) / 2, box.top() + (box.height() - img.height()) / 2),
                img.size());
            p.drawImage(thumbRect.topLeft(), img);
        }
    }

    auto strip = [&](Caption which, int top) {
        const CaptionData& c = it.captions[int(which)];
        const QRect r(cell.left(), top, cell.width(), stripHeight_);
        if (c.style.background.isValid())
            p.fillRect(r, c.style.background);
        p.setFont(c.style.font);
        p.setPen(c.style.color);
        const QRect textRect = r.adjusted(2, 0, -2, 0);
        // Text too wide for the strip less 2 px on each side is cut with an ellipsis.
        p.drawText(textRect, Qt::AlignCenter,
                   QFontMetrics(c.style.font).elidedText(c.text, Qt::ElideRight, textRect.width()));
    };
    int bottom = cell.bottom() + 1;
    if (!it.captions[int(Caption::Top)].text.isEmpty())
        strip(Caption::Top, cell.top());
    if (!it.captions[int(Caption::Bottom)].text.isEmpty()) {
        bottom -= stripHeight_;
        strip(Caption::Bottom, bottom);
    }
    // Info sits directly above Bottom, or at the foot of the cell when there is no Bottom caption.
    if (!it.captions[int(Caption::Info)].text.isEmpty())
        strip(Caption::Info, bottom - stripHeight_);

    // A filled selection gets the frame too: the caption strips cover the fill.
    if (marked && selectionFrameWidth_ > 0) {
        const qreal w = selectionFrameWidth_;
        QPen pen(selectionColor_, w);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The frame is inset by half the pen width, so the whole stroke lies inside the clipped
        // cell.
        p.drawRect(QRectF(cell).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
}

void ThumbList::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect dirty = event->rect();
    p.fillRect(dirty, viewBg_);
    if (items_.empty())
        return;

    // While this is set, repaintItems asks for nothing, so itemDraw handlers may change items
    // without looping.
    painting_ = true;
    const QRect area = dirty.translated(scrollOffset());
    const QSize pt = pitch();
    const int cols = columnCount();
    const int rows = rowCount();
    // Only the rows and columns the dirty area touches are visited.
    const int c0 = std::max(0, area.left() / pt.width());
    const int c1 = std::min(cols - 1, area.right() / pt.width());
    const int r0 = std::max(0, area.top() / pt.height());
    const int r1 = std::min(rows - 1, area.bottom() / pt.height());
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int i = r * cols + c;
            // On the last row the cells past the final item end the row.
            if (i >= count())
                break;
            const QRect cell = itemRect(i);
            if (!cell.intersects(dirty))
                continue;
            // Clipping plus save and restore keep each handler's drawing and painter changes
            // inside its own cell.
            p.save();
            p.setClipRect(cell);
            QRect thumbRect;
            paintItem(p, i, cell, thumbRect);
            emit itemDraw(p, i, thumbRect, cell);
            p.restore();
        }
    }
    painting_ = false;
}

void ThumbList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width may change the column count and so the visible range.
    updateScrollBars();
    schedulePictures();
}

void ThumbList::scrollContentsBy(int, int)
{
    // The whole viewport is repainted, and the newly exposed items are asked for.
    viewport()->update();
    schedulePictures();
}

bool ThumbList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        emit mouseLeave();
    return QAbstractScrollArea::viewportEvent(event);
}

// --- mouse ---------------------------------------------------------------------

void ThumbList::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    lastMousePos_ = pos;
    doubleClicked_ = false;
    if (event->button() == Qt::LeftButton) {
        // A new press cancels a drag that a previous press prepared but never started.
        if (dragState_ == DragState::Pending)
            dragState_ = DragState::Idle;
        collapseTo_ = nullptr;
        const int index = indexAt(pos);
        // The pressed item is remembered, so the click reports it wherever over the viewport the
        // button is released.
        pressItem_ = itemAt(index);
        pressed_ = true;
        if (mouseSelection_)
            pressSelect(index, event->modifiers());
    }
    // mouseDown follows the selection change, so a handler sees the new selection and may call
    // beginDrag, which needs pressed_ and lastMousePos_ set above.
    emit mouseDown(event->button(), event->modifiers(), pos);
    event->accept();
}

void ThumbList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    lastMousePos_ = pos;
    if (event->button() == Qt::LeftButton) {
        const int index = indexAt(pos);
        pressItem_ = itemAt(index);
        pressed_ = true;
        // The release after a double click must not also report a single click.
        doubleClicked_ = true;
        emit imageDoubleClick(index);
    }
    emit mouseDown(event->button(), event->modifiers(), pos);
    event->accept();
}

void ThumbList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    lastMousePos_ = pos;
    if (!(event->buttons() & Qt::LeftButton) && pressed_) {
        // The release went elsewhere (a modal window opened meanwhile).
        pressed_ = false;
        collapseTo_ = nullptr;
        if (dragState_ == DragState::Pending)
            dragState_ = DragState::Idle;
    }
    emit mouseMove(event->buttons(), event->modifiers(), pos);
    // The threshold applies to each axis alone. Example: with a threshold of 5, a move of (3,5)
    // from the origin starts the drag.
    if (dragState_ == DragState::Pending && pressed_ &&
        (std::abs(pos.x() - dragOrigin_.x()) >= dragThreshold_ ||
         std::abs(pos.y() - dragOrigin_.y()) >= dragThreshold_))
        startDrag();
    event->accept();
}

void ThumbList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    lastMousePos_ = pos;
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (dragState_ == DragState::Pending)
            dragState_ = DragState::Idle;
        const bool wasDouble = doubleClicked_;
        doubleClicked_ = false;
        // A press on an already selected item of a multi-selection kept the selection; a release
        // without a drag narrows it to that item.
        if (const Item* keep = collapseTo_) {
            collapseTo_ = nullptr;
            const int index = indexOf(keep);
            const Snapshot before = snapshot();
            select(index);
            if (differs(before))
                emit imageSelect(index);
        }
        const int clicked = indexOf(pressItem_);
        pressItem_ = nullptr;
        // A press on empty space reports -1.
        if (!wasDouble && viewport()->rect().contains(pos))
            emit imageClick(clicked);
    }
    emit mouseUp(event->button(), event->modifiers(), pos);
    event->accept();
}

void ThumbList::wheelEvent(QWheelEvent* event)
{
    // A list without vertical scrolling (one row) scrolls sideways with the wheel.
    const QPoint delta = event->angleDelta();
    if (verticalScrollBar()->maximum() == 0 && delta.x() == 0 && delta.y() != 0) {
        QScrollBar* h = horizontalScrollBar();
        // Example: with a single step of 32, one 120-unit notch scrolls 96 px; turning the wheel
        // forward scrolls left.
        h->setValue(h->value() - delta.y() * 3 * h->singleStep() / 120);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// --- keys ----------------------------------------------------------------------

void ThumbList::keyPressEvent(QKeyEvent* event)
{
    emit keyDown(event);
    // keyDown comes first for every key; Ctrl and Alt combinations never move the selection.
    if (keyboardSelection_ && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        moveCurrentBy(event->key());
    // Every key is accepted, so none reaches a parent widget.
    event->accept();
}

void ThumbList::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeated releases are skipped, so keyUp fires once per physical release.
    if (!event->isAutoRepeat())
        emit keyUp(event);
    event->accept();
}

// --- dragging ------------------------------------------------------------------

void ThumbList::beginDrag(int threshold)
{
    // Only from Idle and while the left button is held, which makes a mouseDown handler the
    // natural caller.
    if (dragState_ != DragState::Idle || !pressed_)
        return;
    dragThreshold_ = std::max(0, threshold);
    dragOrigin_ = lastMousePos_;
    dragState_ = DragState::Pending;
    // A threshold of 0 starts the drag at once, inside the caller.
    if (dragThreshold_ == 0)
        startDrag();
}

void ThumbList::startDrag()
{
    dragState_ = DragState::Running;
    collapseTo_ = nullptr;
    dropTarget_ = nullptr;
    // The drag runs its own loop, during which the list may be deleted; finishDrag runs only if it
    // still exists.
    QPointer<ThumbList> self(this);
    execDrag();
    if (self)
        finishDrag();
}

void ThumbList::execDrag()
{
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kDragMimeType, QByteArray("1"));
    drag->setMimeData(mime);
    if (const Item* it = current_; it && !it->picture.isNull())
        drag->setPixmap(QPixmap::fromImage(it->picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Blocks until the drop or the cancel; Copy is the default action.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void ThumbList::simulateDrop(ThumbList* target, const QPoint& pos)
{
    dragState_ = DragState::Running;
    collapseTo_ = nullptr;
    dropTarget_ = nullptr;
    // The same path a real drop takes, without the window system: offer, then drop, then finish.
    if (target && target->offerDrag(this, pos))
        target->takeDrop(this, pos);
    finishDrag();
}

bool ThumbList::offerDrag(ThumbList* source, const QPoint& pos)
{
    // With no dragOver handler, every drag is refused; a handler may clear accept.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ThumbList::dragOver)))
        return false;
    bool accept = true;
    emit dragOver(source, pos, accept);
    return accept;
}

void ThumbList::takeDrop(ThumbList* source, const QPoint& pos)
{
    // The source learns its target here, so finishDrag can report it in endDrag; a target
    // destroyed before then is reported as null.
    if (source)
        source->dropTarget_ = this;
    emit dragDrop(source, pos);
}

void ThumbList::finishDrag()
{
    ThumbList* target = dropTarget_.data();
    dropTarget_ = nullptr;
    dragState_ = DragState::Idle;
    // The window system's drag takes the button's release.
    pressed_ = false;
    pressItem_ = nullptr;
    emit endDrag(target);
}

namespace {
ThumbList* dragSource(const QDropEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(ThumbList::kDragMimeType))
        return nullptr;
    // Only drags that carry the marker and come from a list in this process have a source; any
    // other gives null.
    return qobject_cast<ThumbList*>(event->source());
}
} // namespace

void ThumbList::dragEnterEvent(QDragEnterEvent* event)
{
    ThumbList* source = dragSource(event);
    if (source && offerDrag(source, event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ThumbList::dragMoveEvent(QDragMoveEvent* event)
{
    ThumbList* source = dragSource(event);
    // Each move asks dragOver again, so acceptance may depend on the position.
    if (source && offerDrag(source, event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ThumbList::dropEvent(QDropEvent* event)
{
    ThumbList* source = dragSource(event);
    if (!source) {
        event->ignore();
        return;
    }
    // A drop is taken without asking dragOver again; the enter and move events already asked.
    takeDrop(source, event->position().toPoint());
    event->acceptProposedAction();
}

} // namespace zk
