// The folder tree: volumes coming and going while the customer browses, and
// folders made or removed while the client runs.
#include "platform/ui/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Root = zk::FolderTree::Root;

struct FolderTreeTest : ::testing::Test {
    QTemporaryDir base;
    QList<Root> volumes; // what the volume source answers now
    zk::FolderTree tree;

    QString folder(const QString& name)
    {
        const QString f = base.filePath(name);
        EXPECT_TRUE(QDir().mkpath(f));
        return f;
    }
    void SetUp() override
    {
        tree.setVolumePollInterval(5);
        tree.setRoots({{folder("dom"), "dom", false}}, [this] { return volumes; }, {{folder("system"), "/", true}});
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
    const QString karta = folder("karta"), usb = folder("usb"), chosen = folder("dom/lato/wakacje");
    folder("karta/DCIM");

    // A card inserted while the customer browses the home folder appears in
    // its place; the choice and the open folders stay, nothing is chosen anew.
    item(base.filePath("dom/lato"))->setExpanded(true);
    choose(chosen);
    QSignalSpy changes(tree.selectionModel(), &QItemSelectionModel::currentChanged);
    volumes = {{karta, "KARTA", true}};
    ASSERT_TRUE(showsTop({"dom", "KARTA", "/"}));
    volumes = {{karta, "KARTA", true}, {usb, "USB", true}};
    ASSERT_TRUE(showsTop({"dom", "KARTA", "USB", "/"}));
    EXPECT_EQ(tree.currentPath(), chosen);
    EXPECT_TRUE(item(base.filePath("dom/lato"))->isExpanded());
    EXPECT_EQ(changes.count(), 0);

    // Browsing the card: another volume going keeps the place.
    item(karta)->setExpanded(true);
    choose(karta + "/DCIM");
    changes.clear();
    volumes = {{karta, "KARTA", true}};
    ASSERT_TRUE(showsTop({"dom", "KARTA", "/"}));
    EXPECT_EQ(tree.currentPath(), karta + "/DCIM");
    EXPECT_EQ(changes.count(), 0);

    // The card pulled out takes the choice with it: nothing is chosen, rather
    // than a neighbour whose scan nobody asked for.
    volumes = {};
    ASSERT_TRUE(showsTop({"dom", "/"}));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(tree.currentIndex().isValid());
    EXPECT_EQ(tree.currentPath(), QString());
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
