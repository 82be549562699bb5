// Pictures made from files in the thumbnail list: released far from view, made
// again when they come near (the visible cells first), never landing on another
// item, and never released where the items keep their own pictures.
#include "platform/ui/ThumbList.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

using zk::Caption;
using zk::ThumbList;

namespace {

// Each file's picture tells its name: "n" and "b-n" in different colours.
QImage pictureOf(const QString& fileName)
{
    const bool second = fileName.startsWith("b-");
    const int n = fileName.mid(second ? 2 : 0).toInt();
    QImage img(150, 100, QImage::Format_RGB32);
    img.fill(QColor(n & 0xFF, (n >> 8) & 0xFF, second ? 200 : 50));
    return img;
}

// The list's loader: records every file asked for, and can hold the loads until
// the test opens the gate.
struct Loader {
    std::mutex m;
    std::condition_variable cv;
    QStringList asked;
    bool gateClosed = false;

    ThumbList::PictureLoader function()
    {
        return [this](const QString& fileName, const std::atomic<bool>& cancelled) {
            std::unique_lock lock(m);
            asked << fileName;
            cv.notify_all();
            cv.wait(lock, [&] { return !gateClosed || cancelled; });
            return pictureOf(fileName);
        };
    }
    void reset(bool closed)
    {
        std::lock_guard lock(m);
        asked.clear();
        gateClosed = closed;
    }
    void open()
    {
        std::lock_guard lock(m);
        gateClosed = false;
        cv.notify_all();
    }
    QStringList calls()
    {
        std::lock_guard lock(m);
        return asked;
    }
    int timesAsked(const QString& fileName) { return int(calls().count(fileName)); }
};

// One column of 150 x 140 cells in a view three cells high, as the folder list.
struct ThumbListPictures : ::testing::Test {
    static constexpr int kItems = 400;
    static constexpr int kNear = 30; // look-ahead and release distance, as the window sets both
    QWidget host;
    ThumbList* list = new ThumbList(&host);
    Loader loader;

    void SetUp() override
    {
        host.resize(170, 440);
        list->setGeometry(0, 0, 170, 440);
        list->setGridColumns(1);
        list->setLookAhead(kNear);
        list->setReleaseDistance(kNear);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override { loader.open(); }

    // Items as the folder scan delivers them: with their pictures, made from their files.
    void appendFolder(int n, bool withPictures)
    {
        for (int i = 0; i < n; ++i) {
            const QString name = QString::number(i);
            const int j = list->appendItem(withPictures ? pictureOf(name) : QImage(), name);
            list->setReloadable(j, true);
        }
    }
    std::pair<int, int> visible() const
    {
        int first = -1, last = -1;
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemRect(i).intersects(list->viewport()->rect())) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return {first, last};
    }
    // Loaded exactly from first - kNear (what was kept) to last + kNear (what is ahead).
    bool settledAround(int keptFrom) const
    {
        const auto [first, last] = visible();
        for (int i = 0; i < list->count(); ++i) {
            const bool want = i >= std::max(keptFrom, first - kNear) && i <= last + kNear;
            if (list->pictureLoaded(i) != want)
                return false;
        }
        return true;
    }
    void scrollTo(int i)
    {
        list->verticalScrollBar()->setValue(list->itemRect(i).top() + list->verticalScrollBar()->value() - 4);
    }
};

TEST_F(ThumbListPictures, ReleasedFarFromViewAndMadeAgainWhenScrolledTo)
{
    list->setPictureLoader(loader.function());
    appendFolder(kItems, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAround(0); }, 5000)) << "only the cells near view keep theirs";
    EXPECT_TRUE(loader.calls().isEmpty()) << "pictures given with the items are not made again";

    // Far down: the visible cells and the look-ahead after them are made from their files.
    scrollTo(200);
    const auto [first, last] = visible();
    ASSERT_EQ(first, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAround(first); }, 5000));
    for (int i = first; i <= last + kNear; ++i)
        EXPECT_EQ(list->picture(i), pictureOf(QString::number(i))) << i;
    EXPECT_FALSE(list->pictureLoaded(0));

    // Back at the top the first pictures come back, each its own.
    list->scrollToTop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->pictureLoaded(0) && list->pictureLoaded(kNear); }, 5000));
    for (int i = 0; i <= kNear; ++i)
        EXPECT_EQ(list->picture(i), pictureOf(QString::number(i))) << i;
    EXPECT_EQ(loader.timesAsked("0"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->pictureLoaded(200 + kNear + 5); }, 5000));

    // A released picture is handed out on demand, made in the window thread and not kept.
    EXPECT_EQ(list->loadPicture(300), pictureOf("300"));
    EXPECT_FALSE(list->pictureLoaded(300));
}

TEST_F(ThumbListPictures, VisibleCellsAreMadeFirstThenTheLookAheadInOrder)
{
    list->setLoaderThreads(1);
    appendFolder(kItems, false);
    scrollTo(100);
    QTest::qWait(20); // no loader yet: nothing is asked
    list->setPictureLoader(loader.function());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader.calls().size() == 3 + kNear; }, 5000));
    const auto [first, last] = visible();
    ASSERT_EQ(last - first + 1, 3);
    QStringList expected;
    for (int i = first; i <= last + kNear; ++i)
        expected << QString::number(i);
    EXPECT_EQ(loader.calls(), expected);
    QTest::qWait(20);
    EXPECT_EQ(loader.calls().size(), 3 + kNear) << "nothing beyond the look-ahead";
}

TEST_F(ThumbListPictures, APictureLandsOnlyOnTheItemAndFileItWasMadeFor)
{
    const struct {
        const char* change; // made while the loader makes item 0's picture
        std::function<void(ThumbList&)> act;
        QString expectedFile; // whose picture item 0 shows in the end ("": the one set below)
    } cases[] = {
        {"list emptied and filled again",
         [](ThumbList& l) {
             l.clear();
             for (int i = 0; i < 5; ++i)
                 l.setReloadable(l.appendItem(QImage(), QString("b-%1").arg(i)), true);
         },
         "b-0"},
        {"file renamed", [](ThumbList& l) { l.setFileName(0, "b-7"); }, "b-7"},
        {"item removed", [](ThumbList& l) { l.removeItem(0); }, "1"},
        {"picture set by code", [](ThumbList& l) { l.setPicture(0, pictureOf("b-9")); }, "b-9"},
        {"items moved", [](ThumbList& l) { l.moveItems({3}, 0); }, "3"},
    };
    for (const auto& c : cases) {
        list->clear();
        loader.reset(true);
        list->setLoaderThreads(1);
        list->setPictureLoader(loader.function());
        appendFolder(5, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loader.timesAsked("0") == 1; }, 5000)) << c.change;
        c.act(*list);
        loader.open();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int i = 0; i < list->count(); ++i)
                    if (!list->pictureLoaded(i))
                        return false;
                return true;
            },
            5000))
            << c.change;
        QTest::qWait(20); // any late answer has arrived
        EXPECT_EQ(list->picture(0), pictureOf(c.expectedFile)) << c.change;
        for (int i = 1; i < list->count(); ++i)
            EXPECT_EQ(list->picture(i), pictureOf(list->fileName(i))) << c.change << " item " << i;
    }
}

TEST_F(ThumbListPictures, ItemsWithTheirOwnPicturesAreNeverReleased)
{
    // As the order list: pictures that may carry a correction, captions and payloads.
    list->setPictureLoader(loader.function());
    list->setReleaseDistance(0);
    list->setLookAhead(0);
    auto own = [](int i) {
        QImage img(120, 90, QImage::Format_RGB888);
        img.fill(QColor(200, i & 0xFF, (i >> 8) & 0xFF));
        return img;
    };
    for (int i = 0; i < kItems; ++i) {
        const int j = list->appendItem(own(i), QString::number(i));
        list->setCaption(j, Caption::Top, QString("Liczba kopii: %1").arg(i));
        list->setPayload(j, std::make_unique<int>(i));
    }
    for (int at : {kItems - 1, kItems / 2, 0}) {
        scrollTo(at);
        QTest::qWait(30);
    }
    for (int i = 0; i < kItems; ++i) {
        ASSERT_EQ(list->picture(i), own(i)) << i;
        EXPECT_EQ(list->caption(i, Caption::Top), QString("Liczba kopii: %1").arg(i));
        ASSERT_NE(list->payload<int>(i), nullptr);
        EXPECT_EQ(*list->payload<int>(i), i);
        EXPECT_EQ(list->loadPicture(i), own(i));
    }
    EXPECT_TRUE(loader.calls().isEmpty());
}

} // namespace
