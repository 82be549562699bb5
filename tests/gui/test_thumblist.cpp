/*
 * Tests zk::ThumbList in four groups: selection and event reporting in a shown window, item data
 * and payload ownership, drag and drop between two lists, and cell geometry and painting. The
 * ThumbListUser fixture writes every signal down as a string in order, so tests compare whole
 * event sequences. Changes made through the API must report nothing, while customer presses,
 * clicks and keys report select, down, click and up. Payload tests count Counted destructions to
 * prove each payload is freed exactly once with its item. Drag tests subclass ThumbList to replace
 * the window-system drag with a counter, and use simulateDrop to run the drop path without one.
 */
#include "platform/ui/ThumbList.h"

#include "TestSupport.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <set>

using zk::Caption;
using zk::ThumbList;

namespace {

// A payload that counts its destructions.
struct Counted {
    // Destructions are counted in a static inline counter shared by all instances; only the
    // ThumbListItems fixture resets it.
    explicit Counted(int v) : value(v) {}
    ~Counted() { ++destroyed; }
    int value;
    static inline int destroyed = 0;
};

// A list in a shown window, with every event it reports written down in order.
struct ThumbListUser : ::testing::Test {
    // Declared before list, so host exists when list is created as its child; host then deletes
    // the list.
    QWidget host;
    ThumbList* list = new ThumbList(&host);
    QStringList events;

    void SetUp() override
    {
        host.resize(640, 640);
        list->setGeometry(0, 0, 640, 640);
        list->setMultiSelect(true);
        // Four columns of 640 by 640, so the 12 items make three rows and item i sits at row i /
        // 4, column i % 4.
        list->setGridColumns(4);
        for (int i = 0; i < 12; ++i)
            list->appendItem(zk::test::solidImage({100, 80}, Qt::darkGreen, QImage::Format_RGB32),
                             QString("/photos/%1.jpg").arg(i));
        // Index -1 shows up here when a press on empty space clears the selection.
        QObject::connect(list, &ThumbList::imageSelect, [this](int i) { events << QString("select %1").arg(i); });
        QObject::connect(list, &ThumbList::imageClick, [this](int i) { events << QString("click %1").arg(i); });
        QObject::connect(list, &ThumbList::imageDoubleClick, [this](int i) { events << QString("double %1").arg(i); });
        QObject::connect(list, &ThumbList::mouseDown,
                         [this](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { events << "down"; });
        QObject::connect(list, &ThumbList::mouseUp,
                         [this](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { events << "up"; });
        host.show();
        // Waits until the window is exposed, so item rectangles and mouse events apply to a
        // laid-out, visible list.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Item rectangles are in viewport coordinates, which is why the mouse helpers send their
    // events to viewport().
    QPoint at(int i) const { return list->itemRect(i).center(); }
    void press(int i, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(list->viewport(), Qt::LeftButton, mods, at(i));
    }
    void release(int i, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, mods, at(i));
    }
    void click(int i, Qt::KeyboardModifiers mods = {})
    {
        press(i, mods);
        release(i, mods);
    }
    // The tests expect ascending order: after 11 is added before 7, the list reads 0, 1, 4, 5, 7,
    // 11.
    std::vector<int> selected() const { return list->selectedIndexes(); }
};

// Each call, even removing the selected item, moving, reordering and clearing, must emit none of
// the recorded signals.
TEST_F(ThumbListUser, ChangesMadeByCodeReportNothing)
{
    list->select(3);
    list->setSelected(5, true);
    list->setSelected(3, false);
    list->selectAll();
    list->deselectAll();
    list->select(7);
    list->removeItem(7);
    list->moveItems({0, 1}, 6);
    list->reorder({10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    list->clear();
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    // After clear nothing is selected, which selectedIndex reports as -1.
    EXPECT_EQ(list->selectedIndex(), -1);
}

TEST_F(ThumbListUser, PressSelectsAndReportsReleaseClicks)
{
    press(2);
    // A press reports select before down; the click comes only with the release, before up.
    EXPECT_EQ(events, QStringList({"select 2", "down"}));
    EXPECT_EQ(list->selectedIndex(), 2);
    release(2);
    EXPECT_EQ(events, QStringList({"select 2", "down", "click 2", "up"}));

    // The item already highlighted: only the click.
    events.clear();
    // Pressing the item that is already the sole selection reports no select.
    click(2);
    EXPECT_EQ(events, QStringList({"down", "click 2", "up"}));

    // Another item replaces the selection.
    events.clear();
    click(6);
    EXPECT_EQ(events, QStringList({"select 6", "down", "click 6", "up"}));
    EXPECT_EQ(selected(), std::vector<int>({6}));
}

TEST_F(ThumbListUser, CtrlTogglesItems)
{
    click(1);
    click(3, Qt::ControlModifier);
    click(8, Qt::ControlModifier);
    EXPECT_EQ(selected(), std::vector<int>({1, 3, 8}));
    // The current item is the one most recently toggled in.
    EXPECT_EQ(list->selectedIndex(), 8);

    events.clear();
    click(8, Qt::ControlModifier);
    EXPECT_EQ(selected(), std::vector<int>({1, 3}));
    // The current item falls back on the last one still selected.
    EXPECT_EQ(events.first(), "select 3");
    EXPECT_EQ(list->selectedIndex(), 3);
}

TEST_F(ThumbListUser, ShiftSelectsTheGridRectangle)
{
    // 4 columns: 1 is row 0 column 1, 10 is row 2 column 2.
    click(1);
    events.clear();
    click(10, Qt::ShiftModifier);
    // Rectangle from row 0 column 1 to row 2 column 2: columns 1 and 2 of rows 0 to 2 give 1, 2,
    // 5, 6, 9, 10.
    EXPECT_EQ(selected(), std::vector<int>({1, 2, 5, 6, 9, 10}));
    EXPECT_EQ(events.first(), "select 10");
    EXPECT_EQ(list->selectedIndex(), 10);

    // The anchor stays: a second Shift click spans from 1 again, replacing.
    click(4, Qt::ShiftModifier);
    // From anchor 1 (row 0, column 1) to 4 (row 1, column 0): columns 0 and 1 of rows 0 and 1 give
    // 0, 1, 4, 5.
    EXPECT_EQ(selected(), std::vector<int>({0, 1, 4, 5}));

    // Ctrl+Shift adds the rectangle to what is selected.
    click(11, Qt::ControlModifier);
    click(7, Qt::ControlModifier | Qt::ShiftModifier);
    // Only 7 is added: the rectangle from 11 (row 2, column 3) to 7 (row 1, column 3) is 7 and 11.
    // So the Ctrl click on 11 made it the anchor; from 1 the rectangle would have added 2, 3 and
    // 6.
    EXPECT_EQ(selected(), std::vector<int>({0, 1, 4, 5, 7, 11}));

    // Without multi-select, modifiers do nothing special.
    list->setMultiSelect(false);
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(selected(), std::vector<int>({2}));
}

TEST_F(ThumbListUser, PressOnEmptySpaceDeselects)
{
    // A point past item 11's bottom-right corner, below the last row; the assertion confirms it
    // hits no item.
    const QPoint empty = list->itemRect(11).bottomRight() + QPoint(3, 30);
    ASSERT_EQ(list->indexAt(empty), -1);

    click(1);
    click(2, Qt::ControlModifier);
    events.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, empty);
    EXPECT_EQ(selected(), std::vector<int>({1, 2})) << "Ctrl on empty space keeps the selection";

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_TRUE(selected().empty());
    // The Ctrl click reports only down, click -1 and up; the plain click reports select -1 for the
    // cleared selection before its down.
    EXPECT_EQ(events, QStringList({"down", "click -1", "up", "select -1", "down", "click -1", "up"}));

    // Nothing selected: nothing to report.
    events.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(events, QStringList({"down", "click -1", "up"}));

    // A single-select list keeps its highlighted item.
    list->setMultiSelect(false);
    click(5);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    // Single-select mode ignores a press on empty space.
    EXPECT_EQ(selected(), std::vector<int>({5}));
}

TEST_F(ThumbListUser, PressOnASelectedItemKeepsTheSelectionUntilRelease)
{
    click(1);
    click(2, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    events.clear();
    // A press on one of several selected items keeps them all selected and only makes it current,
    // reporting no select yet.
    press(2);
    EXPECT_EQ(selected(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_EQ(events, QStringList({"down"}));
    release(2);
    EXPECT_EQ(selected(), std::vector<int>({2}));
    // The release collapses the selection to the pressed item and reports select before click.
    EXPECT_EQ(events, QStringList({"down", "select 2", "click 2", "up"}));

    // A drag started in between keeps all of them.
    click(5, Qt::ControlModifier);
    press(2);
    // A drag run between press and release stops the release from collapsing the selection.
    list->simulateDrop(nullptr, {});
    release(2);
    EXPECT_EQ(selected(), std::vector<int>({2, 5}));
}

TEST_F(ThumbListUser, MouseSelectionOffSelectsNothingButReportsTheMouse)
{
    // With mouse selection off the selection never changes, yet every mouse signal is still
    // reported.
    list->setMouseSelection(false);
    click(4);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(events, QStringList({"down", "click 4", "up"}));
}

TEST_F(ThumbListUser, DoubleClickReportsAfterTheFirstClick)
{
    press(5);
    release(5);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at(5));
    release(5);
    // After the first click's events, the double click reports double and down, the last release
    // reports up, and no second click is reported.
    EXPECT_EQ(events, QStringList({"select 5", "down", "click 5", "up", "double 5", "down", "up"}));
}

TEST_F(ThumbListUser, KeysAreReportedAndArrowsMoveTheSelection)
{
    QList<std::pair<int, Qt::KeyboardModifiers>> down;
    QList<int> up;
    // QTest presses Ctrl as a key of its own first.
    QObject::connect(list, &ThumbList::keyDown, [&](QKeyEvent* e) {
        // QTest sends Ctrl as a key event of its own, so it is filtered out of both lists.
        if (e->key() != Qt::Key_Control)
            down << std::pair(e->key(), e->modifiers());
    });
    QObject::connect(list, &ThumbList::keyUp, [&](QKeyEvent* e) {
        if (e->key() != Qt::Key_Control)
            up << e->key();
    });
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(down.size(), 3);
    EXPECT_EQ(down[0].first, Qt::Key_Return);
    EXPECT_EQ(down[1].first, Qt::Key_Delete);
    EXPECT_EQ(down[2], std::pair(int(Qt::Key_A), Qt::KeyboardModifiers(Qt::ControlModifier)));
    EXPECT_EQ(up, QList<int>({Qt::Key_Return, Qt::Key_Delete, Qt::Key_A}));
    // Key presses alone emit none of the selection or mouse signals.
    EXPECT_TRUE(events.isEmpty());

    // Arrows: a change made by the customer.
    list->select(5);
    struct Step {
        Qt::Key key;
        int expected;
    };
    // From 5 in four columns: Right gives 6, Down adds 4 to reach 10, Left gives 9, Up subtracts 4
    // back to 5, End goes to the last item 11, Home to 0.
    for (Step s : {Step{Qt::Key_Right, 6}, Step{Qt::Key_Down, 10}, Step{Qt::Key_Left, 9}, Step{Qt::Key_Up, 5},
                   Step{Qt::Key_End, 11}, Step{Qt::Key_Home, 0}}) {
        events.clear();
        QTest::keyClick(list, s.key);
        EXPECT_EQ(selected(), std::vector<int>({s.expected})) << s.key;
        EXPECT_EQ(events, QStringList({QString("select %1").arg(s.expected)})) << s.key;
    }
    // Off the grid: nothing moves, nothing is reported.
    events.clear();
    // Item 0 is in row 0, so Up has no row to go to.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(selected(), std::vector<int>({0}));
    EXPECT_TRUE(events.isEmpty());

    // With keyboard selection off, arrows no longer move the selection.
    list->setKeyboardSelection(false);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(selected(), std::vector<int>({0}));
}

TEST_F(ThumbListUser, ReparentingKeepsItemsSelectionAndConnections)
{
    click(3);
    QWidget other;
    auto* layout = new QVBoxLayout(&other);
    // Adding the list to another window's layout reparents it; the signal connections made in
    // SetUp must still reach events.
    layout->addWidget(list);
    other.resize(640, 640);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_EQ(list->count(), 12);
    EXPECT_EQ(selected(), std::vector<int>({3}));
    events.clear();
    // The helpers aim by itemRect in viewport coordinates, so they work whatever the parent is.
    click(4);
    EXPECT_EQ(events.first(), "select 4");

    list->setParent(&host);
    list->show();
    events.clear();
    click(7);
    EXPECT_EQ(events.first(), "select 7");
}

// --- items and payloads --------------------------------------------------------

struct ThumbListItems : ::testing::Test {
    // Each test starts counting destructions from zero.
    void SetUp() override { Counted::destroyed = 0; }
};

TEST_F(ThumbListItems, PayloadsLiveAndDieWithTheirItems)
{
    {
        ThumbList list;
        for (int i = 0; i < 6; ++i) {
            list.appendItem();
            list.setPayload(i, std::make_unique<Counted>(i));
        }
        // The repeated 3 and the out-of-range 99 are ignored, so only three payloads die; payloads
        // 0, 2 and 4 remain, and index 1 now holds 2.
        list.removeItems({1, 3, 5, 3, 99});
        EXPECT_EQ(Counted::destroyed, 3);
        ASSERT_EQ(list.count(), 3);
        EXPECT_EQ(list.payload<Counted>(1)->value, 2);
        // Asking for another payload type gives nullptr instead of a wrong cast.
        EXPECT_EQ(list.payload<int>(1), nullptr) << "another type gives nothing";

        // Replacing and taking.
        list.setPayload(0, std::make_unique<Counted>(10));
        // Replacing a payload destroys the old one at once.
        EXPECT_EQ(Counted::destroyed, 4);
        // Ownership moves to the caller; the payload dies only when taken is reset.
        std::unique_ptr<Counted> taken = list.takePayload<Counted>(0);
        EXPECT_EQ(taken->value, 10);
        EXPECT_FALSE(list.hasPayload(0));
        taken.reset();
        EXPECT_EQ(Counted::destroyed, 5);

        // Item 2 holds payload 4, which makes 6 destructions.
        list.removeItem(2);
        EXPECT_EQ(Counted::destroyed, 6);
        list.appendItem();
        list.setPayload(2, std::make_unique<Counted>(7));
        list.clear();
        // Item 0 lost its payload to takePayload, so clear destroys only payloads 2 and 7, making
        // 8.
        EXPECT_EQ(Counted::destroyed, 8);
        EXPECT_EQ(list.count(), 0);

        list.appendItem();
        list.setPayload(0, std::make_unique<Counted>(1));
        list.appendItem();
        list.setPayload(1, std::make_unique<Counted>(2));
    }
    // The list's destructor frees the last two payloads.
    EXPECT_EQ(Counted::destroyed, 10) << "destroying the list frees every payload";
}

TEST_F(ThumbListItems, ReorderMovesWholeItems)
{
    ThumbList list;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        list.appendItem(zk::test::solidImage({10 + i, 10}, colours[i], QImage::Format_RGB32),
                        QString("/p/%1.jpg").arg(i));
        list.setPayload(i, std::make_unique<Counted>(i));
        list.setCaption(i, Caption::Top, QString("top %1").arg(i));
        list.setCaption(i, Caption::Info, QString("info %1").arg(i));
        list.setCaption(i, Caption::Bottom, QString("%1.jpg").arg(i));
        list.setCaptionColor(i, Caption::Bottom, colours[i]);
        list.setCaptionBackground(i, Caption::Info, colours[i]);
        QFont f = list.font();
        f.setBold(i == 1);
        f.setPointSize(8 + i);
        list.setCaptionFont(i, Caption::Top, f);
        list.setFullSize(i, 1000 + i, 2000 + i);
        list.setTag(i, 100 + i);
        list.setSizeKnown(i, i == 2);
    }
    list.select(1);

    // Entry j names the old index that moves to position j, so old item 2 becomes first.
    ASSERT_TRUE(list.reorder({2, 0, 1}));
    const int from[] = {2, 0, 1};
    for (int j = 0; j < 3; ++j) {
        const int i = from[j];
        SCOPED_TRACE(j);
        EXPECT_EQ(list.payload<Counted>(j)->value, i);
        EXPECT_EQ(list.fileName(j), QString("/p/%1.jpg").arg(i));
        EXPECT_EQ(list.picture(j).width(), 10 + i);
        EXPECT_EQ(list.caption(j, Caption::Top), QString("top %1").arg(i));
        EXPECT_EQ(list.caption(j, Caption::Info), QString("info %1").arg(i));
        EXPECT_EQ(list.caption(j, Caption::Bottom), QString("%1.jpg").arg(i));
        EXPECT_EQ(list.captionStyle(j, Caption::Bottom).color, colours[i]);
        EXPECT_EQ(list.captionStyle(j, Caption::Info).background, colours[i]);
        EXPECT_EQ(list.captionStyle(j, Caption::Top).font.bold(), i == 1);
        EXPECT_EQ(list.captionStyle(j, Caption::Top).font.pointSize(), 8 + i);
        EXPECT_EQ(list.fullWidth(j), 1000 + i);
        EXPECT_EQ(list.fullHeight(j), 2000 + i);
        EXPECT_EQ(list.tag(j), 100 + i);
        EXPECT_EQ(list.sizeKnown(j), i == 2);
    }
    // The selection follows its item.
    EXPECT_EQ(list.selectedIndex(), 2);
    EXPECT_EQ(Counted::destroyed, 0);

    // A permutation that is short, repeats an index, or holds an out-of-range or negative index is
    // refused, and the list stays as it was.
    for (const std::vector<int>& bad : {std::vector<int>{0, 1}, {0, 0, 1}, {0, 1, 3}, {-1, 0, 1}})
        EXPECT_FALSE(list.reorder(bad));
    EXPECT_EQ(list.payload<Counted>(0)->value, 2);
}

TEST_F(ThumbListItems, MoveItemsPutsThemAsOneRunAtTheInsertionPoint)
{
    struct Case {
        std::vector<int> moved;
        int at;
        std::vector<int> order;
        int first;
    };
    // The insertion point counts positions before the move. Moving 0 and 1 to 4 puts them before
    // old item 4, giving 2, 3, 0, 1, 4, 5 with the run starting at 2. Moved items keep index order
    // whatever order they are given in. A point inside the run leaves the order unchanged.
    // Repeated and out-of-range indexes are dropped.
    const Case cases[] = {
        {{1, 4}, 0, {1, 4, 0, 2, 3, 5}, 0}, {{0, 1}, 4, {2, 3, 0, 1, 4, 5}, 2},    {{4, 1}, 6, {0, 2, 3, 5, 1, 4}, 4},
        {{2, 3}, 3, {0, 1, 2, 3, 4, 5}, 2}, {{5, 5, 9}, 0, {5, 0, 1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        ThumbList list;
        for (int i = 0; i < 6; ++i) {
            list.appendItem();
            list.setPayload(i, std::make_unique<Counted>(i));
        }
        EXPECT_EQ(list.moveItems(c.moved, c.at), c.first);
        std::vector<int> order;
        for (int i = 0; i < list.count(); ++i)
            order.push_back(list.payload<Counted>(i)->value);
        EXPECT_EQ(order, c.order);
    }
    // Each case's list of six dies at the end of its iteration.
    EXPECT_EQ(Counted::destroyed, 6 * int(std::size(cases)));
    ThumbList list;
    list.appendItem();
    // With no valid index to move, moveItems returns -1.
    EXPECT_EQ(list.moveItems({3}, 0), -1);
}

// --- drag and drop ---------------------------------------------------------------

// A list whose window-system drag only records that it ran.
class RecordingList : public ThumbList {
public:
    using ThumbList::ThumbList;
    int drags = 0;
    bool draggingInside = false;

protected:
    // Stands in for the window-system drag: it counts runs and records whether the list reported
    // dragging while the drag ran.
    void execDrag() override
    {
        ++drags;
        draggingInside = isDragging();
    }
};

struct ThumbListDrag : ::testing::Test {
    QWidget host;
    // Both lists are host's children: the source on the left 200 pixels, the target on the right
    // 600.
    RecordingList* source = new RecordingList(&host);
    ThumbList* target = new ThumbList(&host);
    QStringList events;

    void SetUp() override
    {
        host.resize(800, 400);
        source->setGeometry(0, 0, 200, 400);
        target->setGeometry(200, 0, 600, 400);
        source->setMultiSelect(true);
        for (int i = 0; i < 5; ++i) {
            source->appendItem(zk::test::solidImage({50, 50}, Qt::red, QImage::Format_RGB32));
            target->appendItem(zk::test::solidImage({50, 50}, Qt::blue, QImage::Format_RGB32));
        }
        target->setObjectName("Multi");
        QObject::connect(source, &ThumbList::endDrag, [this](ThumbList* t) {
            // Names the list that took the drop by objectName, or none when no list took it.
            events << QString("end %1").arg(t ? t->objectName() : QString("none"));
        });
        QObject::connect(target, &ThumbList::dragDrop, [this](ThumbList* s, const QPoint& pos) {
            // Logs the insertion index the drop position maps to in the target.
            events << QString("drop %1 at %2").arg(s == source ? "source" : "?").arg(target->insertionIndexAt(pos));
        });
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
};

TEST_F(ThumbListDrag, DropOnAListThatAcceptsReportsTheTarget)
{
    // Accepting in dragOver is what lets the drop go ahead; the sequence is over, drop, then end
    // naming the target.
    QObject::connect(target, &ThumbList::dragOver, [this](ThumbList* s, const QPoint&, bool& accept) {
        events << "over";
        accept = qobject_cast<ThumbList*>(s) != nullptr;
    });
    const QPoint pos = target->itemRect(1).center();
    source->simulateDrop(target, pos);
    EXPECT_EQ(events, QStringList({"over", "drop source at 1", "end Multi"}));
    EXPECT_FALSE(source->isDragging());
}

// With nothing connected to dragOver, the test expects a refusal, so accept must start out false.
TEST_F(ThumbListDrag, RefusedOrMissedDropsEndWithoutTarget)
{
    // Nothing connected to dragOver: refused.
    source->simulateDrop(target, {10, 10});
    // Dropped where no list is.
    source->simulateDrop(nullptr, {10, 10});
    // A handler that refuses.
    QObject::connect(target, &ThumbList::dragOver, [](ThumbList*, const QPoint&, bool& accept) { accept = false; });
    source->simulateDrop(target, {10, 10});
    EXPECT_EQ(events, QStringList({"end none", "end none", "end none"}));
}

TEST_F(ThumbListDrag, ArmedDragStartsAfterTheThreshold)
{
    const QPoint p = source->itemRect(0).center();
    QObject::connect(source, &ThumbList::mouseMove,
                     [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint&) {
                         // The isDragging check stops later moves from arming again while the drag
                         // is pending, which would move the point it is measured from.
                         if ((buttons & Qt::LeftButton) && !source->isDragging())
                             source->beginDrag(5);
                     });
    QTest::mousePress(source->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseMove(source->viewport(), p + QPoint(1, 0)); // arms from here
    // Measured from the arming point, one pixel right of p, this move is 4 across and 4 down,
    // which keeps the drag pending.
    QTest::mouseMove(source->viewport(), p + QPoint(5, 4));
    EXPECT_EQ(source->drags, 0);
    EXPECT_TRUE(source->isDragging()) << "pending";
    // This move is 5 down from the arming point, enough to start the drag.
    QTest::mouseMove(source->viewport(), p + QPoint(1, 5));
    EXPECT_EQ(source->drags, 1);
    // execDrag runs while the list still reports dragging; after it returns, dragging ends and
    // endDrag reports no target.
    EXPECT_TRUE(source->draggingInside);
    EXPECT_FALSE(source->isDragging());
    EXPECT_EQ(events, QStringList({"end none"}));
    QTest::mouseRelease(source->viewport(), Qt::LeftButton, {}, p + QPoint(1, 5));

    // A release before the threshold cancels the pending drag.
    QTest::mousePress(source->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseMove(source->viewport(), p + QPoint(0, 1));
    QTest::mouseRelease(source->viewport(), Qt::LeftButton, {}, p + QPoint(0, 1));
    EXPECT_FALSE(source->isDragging());
    EXPECT_EQ(source->drags, 1);

    // Without the button held nothing is armed.
    source->beginDrag(0);
    EXPECT_FALSE(source->isDragging());
    EXPECT_EQ(source->drags, 1);
}

// --- geometry and painting -------------------------------------------------------

TEST(ThumbListGeometry, IndexAtAndItemRectAgree)
{
    struct Mode {
        const char* name;
        int columns;
        bool row;
        int expectedColumns;
    };
    // Viewport 620 wide: (620 - 4) / 154 = 4 columns fit.
    for (Mode m :
         {Mode{"fit", 0, false, 4}, Mode{"two", 2, false, 2}, Mode{"one", 1, false, 1}, Mode{"row", 0, true, 40}}) {
        SCOPED_TRACE(m.name);
        QWidget host;
        auto* list = new ThumbList(&host);
        // With both scroll bars off, the viewport is the full 620 by 400.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setGeometry(0, 0, 620, 400);
        list->setGridColumns(m.columns);
        // Single-row mode puts all 40 items in one row.
        list->setSingleRow(m.row);
        for (int i = 0; i < 40; ++i)
            list->appendItem();
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(list->columnCount(), m.expectedColumns);
        // Scrolled into the middle: coordinates are the viewport's.
        list->scrollToItem(21);
        const QRect r = list->itemRect(21);
        EXPECT_TRUE(list->viewport()->rect().contains(r)) << r.x() << "," << r.y();
        // Cells are 150 by 140 with a 4-pixel gap, so neighbouring cells are 154 apart across and
        // 144 down.
        EXPECT_EQ(r.size(), QSize(150, 140));
        for (int i = 0; i < 40; ++i) {
            const QRect ri = list->itemRect(i);
            EXPECT_EQ(list->indexAt(ri.center()), i);
            EXPECT_EQ(list->indexAt(ri.topLeft()), i);
            EXPECT_EQ(list->indexAt(ri.bottomRight()), i);
            // The gap before each cell belongs to no item.
            EXPECT_EQ(list->indexAt(ri.topLeft() - QPoint(1, 1)), -1);
            // A drop on a cell's centre inserts before that cell.
            EXPECT_EQ(list->insertionIndexAt(ri.center()), i);
        }
        // Beyond the last item a drop goes to the end.
        const QRect last = list->itemRect(39);
        // One step past the last cell, across in row mode and down otherwise, must insert at the
        // end, index 40.
        EXPECT_EQ(list->insertionIndexAt(last.center() + QPoint(m.row ? 154 : 0, m.row ? 0 : 144)), 40);
        list->scrollToTop();
        // The first cell starts 4 pixels in from the viewport's top-left corner.
        EXPECT_EQ(list->itemRect(0).topLeft(), QPoint(4, 4));
    }
}

TEST(ThumbListPainting, OnlyVisibleCellsArePainted)
{
    QWidget host;
    auto* list = new ThumbList(&host);
    list->setGeometry(0, 0, 600, 400);
    const QImage picture = zk::test::solidImage({150, 100}, Qt::gray, QImage::Format_RGB32);
    for (int i = 0; i < 10000; ++i)
        list->appendItem(picture);
    // itemDraw reports each painted cell, so drawn lists exactly what one paint touched.
    std::vector<int> drawn;
    QObject::connect(list, &ThumbList::itemDraw,
                     [&](QPainter&, int i, const QRect&, const QRect&) { drawn.push_back(i); });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    auto visible = [&] {
        std::vector<int> out;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemRect(i).intersects(list->viewport()->rect()))
                out.push_back(i);
        return out;
    };
    // Top, a middle value and the bottom of the scroll range; repaint paints at once, so drawn is
    // complete when it returns.
    for (int value : {0, 240000, list->verticalScrollBar()->maximum()}) {
        list->verticalScrollBar()->setValue(value);
        drawn.clear();
        list->viewport()->repaint();
        std::vector<int> expected = visible();
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, expected) << value;
        // Whatever the scroll position, a paint covers only the few cells in view, never the ten
        // thousand.
        EXPECT_LE(drawn.size(), 12u);
        EXPECT_FALSE(drawn.empty());
    }
}

TEST(ThumbListPainting, CellsShowSelectionPictureAndCaptions)
{
    QWidget host;
    auto* list = new ThumbList(&host);
    list->setGeometry(0, 0, 400, 200);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setThumbBackground(QColor(0xE1, 0xE3, 0xE4));
    list->setViewBackground(QColor(0xC0, 0xC0, 0xC0));
    list->setSelectionColor(QColor(0, 0x78, 0xD7));
    for (int i = 0; i < 2; ++i) {
        // Larger than its box: scaled down, aspect kept.
        list->appendItem(zk::test::solidImage({300, 100}, Qt::red, QImage::Format_RGB32));
        list->setCaption(i, Caption::Top, "Liczba kopii: 1");
        list->setCaption(i, Caption::Bottom, "a.jpg");
        list->setCaptionBackground(i, Caption::Bottom, Qt::yellow);
    }
    list->select(1);
    QRect thumb0;
    QObject::connect(list, &ThumbList::itemDraw, [&](QPainter&, int i, const QRect& t, const QRect&) {
        if (i == 0)
            thumb0 = t;
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage shot = list->viewport()->grab().toImage();

    const QRect c0 = list->itemRect(0), c1 = list->itemRect(1);
    // Picture box: 150 x (140 - 2 x 15) = 150 x 110; 300 x 100 fits as 150 x 50.
    EXPECT_EQ(thumb0, QRect(c0.left(), c0.top() + 15 + 30, 150, 50));
    EXPECT_EQ(shot.pixelColor(thumb0.center()), QColor(Qt::red));
    // A point beside the picture in an unselected cell shows the thumbnail background; in the
    // selected cell it shows the selection colour.
    EXPECT_EQ(shot.pixelColor(c0.left() + 1, c0.top() + 20), QColor(0xE1, 0xE3, 0xE4));
    EXPECT_EQ(shot.pixelColor(c1.left() + 1, c1.top() + 20), QColor(0, 0x78, 0xD7)) << "selected cell";
    EXPECT_EQ(shot.pixelColor(c0.left() + 1, c0.bottom() - 1), QColor(Qt::yellow)) << "caption strip";
    // Two pixels right of a cell lies the gap, painted in the view background.
    EXPECT_EQ(shot.pixelColor(c0.right() + 2, c0.top() + 20), QColor(0xC0, 0xC0, 0xC0)) << "gap";
}

TEST(ThumbListPainting, NamesAreNeverCutInFullOrCompactCells)
{
    const struct {
        int thumbHeight; // 140: thumbnails; 10: the compact list
        int fontPixels;
    } cases[] = {{140, 11}, {140, 26}, {10, 11}, {10, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.thumbHeight << " high, font " << c.fontPixels << " px");
        QWidget host;
        auto* list = new ThumbList(&host);
        QFont font("DejaVu Sans");
        font.setPixelSize(c.fontPixels);
        list->setFont(font);
        list->setGeometry(0, 0, 400, 400);
        list->setThumbSize(QSize(150, c.thumbHeight));
        list->setGridColumns(1);
        list->setViewBackground(Qt::white);
        list->setThumbBackground(Qt::white);
        for (int i = 0; i < 3; ++i) {
            // The picture's grey is qGray 224 and the navy text about 20, so only text counts as
            // ink below 110.
            list->appendItem(zk::test::solidImage({150, 100}, QColor(0xE0, 0xE0, 0xE0), QImage::Format_RGB32));
            list->setCaption(i, Caption::Bottom, QString::fromUtf8("Żółć gęś"));
            list->setCaptionColor(i, Caption::Bottom, QColor(0, 0, 0x80));
        }
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QImage shot = list->viewport()->grab().toImage();

        // The cell grows to one text line; the text's ink stays off its edges.
        const QRect cell = list->itemRect(1);
        // Even a 10-pixel-high compact cell grows to at least one text line.
        EXPECT_GE(cell.height(), QFontMetrics(font).height());
        // Hit testing uses the grown height, so the cell's bottom row still belongs to item 1.
        EXPECT_EQ(list->indexAt(cell.bottomLeft()), 1);
        int inkRows = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            bool ink = false;
            for (int x = cell.left(); x <= cell.right(); ++x)
                ink = ink || qGray(shot.pixel(x, y)) < 110;
            // Ink on the cell's first or last row means a glyph reaches the edge and is cut.
            if (ink && (y == cell.top() || y == cell.bottom()))
                ADD_FAILURE() << "text cut at row " << y - cell.top();
            inkRows += ink;
        }
        EXPECT_GE(inkRows, QFontMetrics(font).capHeight());
    }
}

TEST(ThumbListPainting, SelectedCellsAreFramedAboveTheirCaptions)
{
    QWidget host;
    auto* list = new ThumbList(&host);
    list->setGeometry(0, 0, 520, 200);
    const QColor highlight(0, 0x78, 0xD7);
    list->setSelectionColor(highlight);
    list->setMultiSelect(true);
    for (int i = 0; i < 3; ++i) {
        list->appendItem(zk::test::solidImage({150, 100}, Qt::red, QImage::Format_RGB32));
        for (auto which : {Caption::Top, Caption::Info, Caption::Bottom}) {
            list->setCaption(i, which, "10x15");
            list->setCaptionBackground(i, which, Qt::yellow);
        }
    }
    list->setSelected(0, true);
    list->setSelected(2, true);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage shot = list->viewport()->grab().toImage();

    for (int i = 0; i < 3; ++i) {
        const QRect r = list->itemRect(i);
        int framed = 0, ring = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                // The two outermost pixels on every side; the yellow caption strips reach these
                // edges.
                const bool inRing = x < r.left() + 2 || x > r.right() - 2 || y < r.top() + 2 || y > r.bottom() - 2;
                if (!inRing)
                    continue;
                ++ring;
                framed += shot.pixelColor(x, y) == highlight;
            }
        // Every ring pixel of a selected cell is the highlight, so the frame is painted over the
        // captions; unselected cells have none.
        EXPECT_EQ(framed, list->isSelected(i) ? ring : 0) << i;
    }
}

TEST(ThumbListPainting, LockCountsAndTheLastUnlockRepaints)
{
    QWidget host;
    auto* list = new ThumbList(&host);
    list->setGeometry(0, 0, 400, 300);
    int draws = 0;
    QObject::connect(list, &ThumbList::itemDraw, [&](QPainter&, int, const QRect&, const QRect&) { ++draws; });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();

    list->lockUpdate();
    list->lockUpdate();
    EXPECT_EQ(list->updateLockCount(), 2);
    for (int i = 0; i < 3; ++i) {
        list->appendItem(zk::test::solidImage({20, 20}, Qt::red, QImage::Format_RGB32));
        list->setCaption(i, Caption::Bottom, "x");
    }
    QApplication::processEvents();
    list->unlockUpdate();
    QApplication::processEvents();
    // Items added under two locks paint nothing, even after the first unlock.
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(list->updateLockCount(), 1);
    list->unlockUpdate();
    EXPECT_EQ(list->updateLockCount(), 0);
    // Only the last unlock repaints; up to 5 s is allowed for the three cells to paint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return draws >= 3; }, 5000));
    list->unlockUpdate();
    EXPECT_EQ(list->updateLockCount(), 0) << "never below zero";
}

// An itemDraw handler that changes its item's caption on every paint must not make the list
// schedule repaint after repaint.
TEST(ThumbListPainting, OverlayChangingItemsDoesNotRepaintForever)
{
    QWidget host;
    auto* list = new ThumbList(&host);
    list->setGeometry(0, 0, 400, 300);
    list->appendItem(zk::test::solidImage({20, 20}, Qt::red, QImage::Format_RGB32));
    int draws = 0;
    QObject::connect(list, &ThumbList::itemDraw, [&](QPainter&, int i, const QRect&, const QRect&) {
        ++draws;
        list->setCaption(i, Caption::Info, QString::number(draws));
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();
    const int settled = draws;
    QApplication::processEvents();
    QApplication::processEvents();
    // Two more passes of the event queue leave the draw count where it settled.
    EXPECT_EQ(draws, settled);
}

} // namespace
