// The folder tree: volumes coming and going while the customer browses (and
// stalling), and folders made or removed while the client runs.
#include "platform/ui/FolderTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace {

using Root = zk::FolderTree::Root;
using Mounts = QList<zk::MountedVolume>;

// Volumes whose captions the tree asks for on threads of their own; the one
// asked while held answers, with the caption it had then, only when the test
// lets it go.
struct Disks {
    std::mutex lock;
    std::condition_variable wake;
    QHash<QString, QString> captions;
    QHash<QString, int> asked;
    QString held;
    bool holding = false;
    bool released = false;

    std::optional<QString> caption(const QString& path)
    {
        std::unique_lock<std::mutex> hold(lock);
        ++asked[path];
        const auto it = captions.constFind(path);
        const std::optional<QString> answer = it == captions.cend() ? std::nullopt : std::optional<QString>(*it);
        if (path == held) {
            held.clear(); // a volume mounted there next answers
            holding = true;
            // Bounded only so that a tree that waits for it fails instead of hanging.
            wake.wait_for(hold, std::chrono::minutes(1), [this] { return released; });
            holding = false;
        }
        return answer;
    }
    void set(const QString& path, const QString& caption)
    {
        const std::lock_guard<std::mutex> hold(lock);
        captions[path] = caption;
    }
    // The next ask at `path` answers only at release().
    void hold(const QString& path)
    {
        const std::lock_guard<std::mutex> hold(lock);
        held = path;
    }
    void release()
    {
        const std::lock_guard<std::mutex> hold(lock);
        released = true;
        wake.notify_all();
    }
    bool isHolding()
    {
        const std::lock_guard<std::mutex> hold(lock);
        return holding;
    }
    int askedFor(const QString& path)
    {
        const std::lock_guard<std::mutex> hold(lock);
        return asked.value(path);
    }
    static zk::FolderTree::VolumeSource source(const std::shared_ptr<Disks>& disks, std::function<Mounts()> mounts)
    {
        return {std::move(mounts), [disks](const QString& path) { return disks->caption(path); }};
    }
};

struct FolderTreeTest : ::testing::Test {
    QTemporaryDir base;
    std::shared_ptr<Disks> disks = std::make_shared<Disks>();
    Mounts mounted; // what the mount table lists now
    int listings = 0;
    zk::FolderTree tree;

    ~FolderTreeTest() override { disks->release(); }
    QString folder(const QString& name)
    {
        const QString f = base.filePath(name);
        EXPECT_TRUE(QDir().mkpath(f));
        return f;
    }
    // A volume the mount table may list, with its caption.
    QString volume(const QString& name)
    {
        const QString path = folder(name);
        disks->set(path, name.toUpper());
        return path;
    }
    void SetUp() override
    {
        tree.setVolumePollInterval(5);
        tree.setRoots({{folder("dom"), "dom", false}},
                      Disks::source(disks,
                                    [this] {
                                        ++listings;
                                        return mounted;
                                    }),
                      {{folder("system"), "/", true}});
    }
    QStringList topLevel() const
    {
        QStringList labels;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            labels << tree.topLevelItem(i)->text(0);
        return labels;
    }
    static QStringList children(const QTreeWidgetItem* item)
    {
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i)
            names << item->child(i)->text(0);
        return names;
    }
    // From here on the volumes are polled only by poll().
    void pollByHand() { tree.setVolumePollInterval(3600 * 1000); }
    // Waits until every probe but `stalled` ones has answered, and delivers
    // the answers. A probe holds the tree's caption function, and with it the
    // disks, until it has handed in its answer.
    void settle(long stalled = 0)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return disks.use_count() == 2 + stalled; }, 10000));
        QCoreApplication::sendPostedEvents();
    }
    // One poll, and the answers of the probes it started.
    void poll(long stalled = 0)
    {
        tree.refreshVolumes();
        settle(stalled);
    }
    QTreeWidgetItem* item(const QString& path) { return tree.itemFromIndex(tree.indexOfPath(path)); }
    void choose(const QString& path) { tree.setCurrentIndex(tree.indexOfPath(path)); }
    bool showsTop(const QStringList& labels) const
    {
        return QTest::qWaitFor([&] { return topLevel() == labels; }, 10000);
    }
};

TEST_F(FolderTreeTest, VolumesComeAndGoWhileTheChoiceAndOpenFoldersStay)
{
    ASSERT_EQ(topLevel(), (QStringList{"dom", "/"}));
    const QString karta = volume("karta"), usb = volume("usb"), chosen = folder("dom/lato/wakacje");
    folder("karta/DCIM");

    // A card inserted while the customer browses the home folder appears in
    // its place; the choice and the open folders stay, nothing is chosen anew.
    item(base.filePath("dom/lato"))->setExpanded(true);
    choose(chosen);
    QSignalSpy changes(tree.selectionModel(), &QItemSelectionModel::currentChanged);
    mounted = {{karta, "1"}};
    ASSERT_TRUE(showsTop({"dom", "KARTA", "/"}));
    mounted = {{karta, "1"}, {usb, "2"}};
    ASSERT_TRUE(showsTop({"dom", "KARTA", "USB", "/"}));
    EXPECT_EQ(tree.currentPath(), chosen);
    EXPECT_TRUE(item(base.filePath("dom/lato"))->isExpanded());
    EXPECT_EQ(changes.count(), 0);
    // Whether a volume can be opened was found out with its caption.
    EXPECT_EQ(item(karta)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(item(usb)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    // Browsing the card: another volume going keeps the place.
    item(karta)->setExpanded(true);
    choose(karta + "/DCIM");
    changes.clear();
    mounted = {{karta, "1"}};
    ASSERT_TRUE(showsTop({"dom", "KARTA", "/"}));
    EXPECT_EQ(tree.currentPath(), karta + "/DCIM");
    EXPECT_EQ(changes.count(), 0);

    // The card pulled out takes the choice with it: nothing is chosen, rather
    // than a neighbour whose scan nobody asked for.
    mounted = {};
    ASSERT_TRUE(showsTop({"dom", "/"}));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(tree.currentIndex().isValid());
    EXPECT_EQ(tree.currentPath(), QString());
}

TEST_F(FolderTreeTest, AVolumeThatStallsHoldsUpNeitherTheWindowsNorTheOtherVolumes)
{
    const QString aparat = volume("aparat"), karta = volume("karta"), siec = volume("siec"), usb = volume("usb");
    disks->hold(siec);
    mounted = {{karta, "1"}, {siec, "2"}, {usb, "3"}};
    ASSERT_TRUE(showsTop({"dom", "KARTA", "USB", "/"}));
    ASSERT_TRUE(disks->isHolding());

    // The windows answer meanwhile: a timer fires, a folder on a volume that
    // answered is found and chosen.
    bool fired = false;
    QTimer::singleShot(0, &tree, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 10000));
    const QString dcim = folder("usb/DCIM");
    choose(dcim);
    EXPECT_EQ(tree.currentPath(), dcim);

    // A card put in meanwhile shows; the volume that hangs is asked no second
    // time, however many polls pass and whatever else is mounted.
    mounted.prepend({aparat, "4"});
    ASSERT_TRUE(showsTop({"dom", "APARAT", "KARTA", "USB", "/"}));
    const int polls = listings;
    ASSERT_TRUE(QTest::qWaitFor([&] { return listings >= polls + 5; }, 10000));
    EXPECT_TRUE(disks->isHolding());
    EXPECT_EQ(disks->askedFor(siec), 1);

    // Once it answers it shows in its place; the choice stays.
    disks->release();
    ASSERT_TRUE(showsTop({"dom", "APARAT", "KARTA", "SIEC", "USB", "/"}));
    EXPECT_EQ(tree.currentPath(), dcim);

    // Another card mounted where one was is asked for; the others are not.
    disks->set(karta, "WAKACJE");
    mounted[1].id = "5";
    ASSERT_TRUE(showsTop({"dom", "APARAT", "WAKACJE", "SIEC", "USB", "/"}));
    EXPECT_EQ(disks->askedFor(karta), 2);
    EXPECT_EQ(disks->askedFor(usb), 1);
}

TEST_F(FolderTreeTest, AVolumeNotReadyIsAskedAgainAtLaterPollsUntilItIs)
{
    pollByHand();
    const QString karta = folder("karta"); // mounted, not ready yet
    disks->hold(karta);
    mounted = {{karta, "1"}};
    tree.refreshVolumes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return disks->isHolding(); }, 10000));
    // Not asked again while its answer is still to come.
    for (int i = 0; i < 3; ++i)
        poll(1);
    EXPECT_EQ(disks->askedFor(karta), 1);
    disks->release();
    settle();
    EXPECT_EQ(topLevel(), (QStringList{"dom", "/"}));

    // Ready by the next poll: it shows, and is asked no more.
    disks->set(karta, "KARTA");
    poll();
    EXPECT_EQ(topLevel(), (QStringList{"dom", "KARTA", "/"}));
    poll();
    EXPECT_EQ(disks->askedFor(karta), 2);
}

TEST_F(FolderTreeTest, ACardMountedWhereOneHangsIsAskedAtOnceAndTheLateAnswerIsDropped)
{
    pollByHand();
    const QString karta = volume("karta");
    disks->hold(karta);
    mounted = {{karta, "1"}};
    tree.refreshVolumes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return disks->isHolding(); }, 10000));

    // The card pulled and a good one put in: mounted at the same folder under
    // another mount ID, it shows after one poll while the first still hangs.
    disks->set(karta, "WAKACJE");
    mounted = {{karta, "2"}};
    poll(1);
    EXPECT_EQ(topLevel(), (QStringList{"dom", "WAKACJE", "/"}));
    EXPECT_TRUE(disks->isHolding());

    // The first card's answer, when it comes, is for a mount that is gone.
    disks->release();
    settle();
    EXPECT_EQ(topLevel(), (QStringList{"dom", "WAKACJE", "/"}));
    poll();
    EXPECT_EQ(topLevel(), (QStringList{"dom", "WAKACJE", "/"}));
    EXPECT_EQ(disks->askedFor(karta), 2);
}

TEST(FolderTreeVolumes, ATreeGoneWhileAVolumeStallsIsNeverReachedByItsAnswer)
{
    QTemporaryDir siec;
    auto disks = std::make_shared<Disks>();
    disks->set(siec.path(), "SIEC");
    disks->hold(siec.path());
    const std::weak_ptr<Disks> asking = disks;
    {
        zk::FolderTree tree;
        tree.setRoots({}, Disks::source(disks, [&siec] { return Mounts{{siec.path(), "1"}}; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return disks->isHolding(); }, 10000));
    } // goes without waiting for the volume, as at the program's end
    disks->release();
    disks.reset();
    // The thread that asked has ended; its answer, queued for no tree, is dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asking.expired(); }, 10000));
    QCoreApplication::processEvents();
}

TEST_F(FolderTreeTest, OpeningAFolderReadsItAgain)
{
    const QString dom = base.filePath("dom");
    folder("dom/b");
    folder("dom/d");
    QTreeWidgetItem* top = tree.topLevelItem(0);
    top->setExpanded(true);
    ASSERT_EQ(children(top), (QStringList{"b", "d"}));
    EXPECT_EQ(top->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    choose(dom + "/d");

    // Made and removed while the folder was open: seen when it is opened again,
    // in name order; a folder that got a subfolder can be opened.
    folder("dom/a");
    folder("dom/C");
    folder("dom/b/nowy");
    ASSERT_TRUE(QDir(dom).rmdir("d"));
    top->setExpanded(false);
    top->setExpanded(true);
    EXPECT_EQ(children(top), (QStringList{"a", "b", "C"}));
    EXPECT_FALSE(tree.currentIndex().isValid()); // the chosen folder went
    QTreeWidgetItem* b = top->child(1);
    EXPECT_EQ(b->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    b->setExpanded(true);
    EXPECT_EQ(children(b), QStringList{"nowy"});

    // A name that is not UTF-8 is not listed: nothing could open it.
    const QByteArray raw = QFile::encodeName(dom) + "/zdj\xEA"
                                                    "cia";
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    top->setExpanded(false);
    top->setExpanded(true);
    EXPECT_EQ(children(top), (QStringList{"a", "b", "C"}));

    // A folder the tree never listed is found by its path; one that does not
    // exist is not.
    folder("system/srv/zdjecia");
    EXPECT_EQ(tree.pathOf(tree.indexOfPath(base.filePath("system/srv/zdjecia"))), base.filePath("system/srv/zdjecia"));
    EXPECT_FALSE(tree.indexOfPath(base.filePath("system/brak")).isValid());
}

} // namespace
