#include "platform/ui/FolderTree.h"

#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QSet>
#include <QStorageInfo>
#include <QTimer>

#include <memory>

namespace zk {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kListedRole = Qt::UserRole + 1;
constexpr int kDriveRole = Qt::UserRole + 2;
constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
constexpr int kVolumePollMs = 2000;

bool hasSubfolder(const QString& path)
{
    QDirIterator it(path, kFolders);
    return it.hasNext();
}

QTreeWidgetItem::ChildIndicatorPolicy indicatorFor(const QString& path)
{
    return hasSubfolder(path) ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless;
}

const QFileIconProvider& icons()
{
    static const QFileIconProvider provider;
    return provider;
}

void setLook(QTreeWidgetItem* item, const QString& label, bool drive)
{
    if (item->text(0) != label)
        item->setText(0, label);
    if (item->data(0, kDriveRole).isNull() || item->data(0, kDriveRole).toBool() != drive) {
        item->setData(0, kDriveRole, drive);
        item->setIcon(0, icons().icon(drive ? QFileIconProvider::Drive : QFileIconProvider::Folder));
    }
}

QString pathOfItem(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPathRole).toString() : QString();
}

} // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Opening a folder reads it again: folders made or removed meanwhile show.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { list(item, true); });
    volumePoll_ = new QTimer(this);
    volumePoll_->setInterval(kVolumePollMs);
    connect(volumePoll_, &QTimer::timeout, this, &FolderTree::refreshVolumes);
}

void FolderTree::setRoots(const QList<Root>& first, VolumeSource volumes, const QList<Root>& last)
{
    clear();
    first_ = first;
    last_ = last;
    volumes_ = std::move(volumes);
    refreshVolumes();
    if (volumes_)
        volumePoll_->start();
    else
        volumePoll_->stop();
}

void FolderTree::setVolumePollInterval(int ms)
{
    volumePoll_->setInterval(ms);
}

void FolderTree::refreshVolumes()
{
    QList<Root> wanted;
    QSet<QString> paths;
    const QList<Root> volumes = volumes_ ? volumes_() : QList<Root>();
    for (const QList<Root>* part : std::initializer_list<const QList<Root>*>{&first_, &volumes, &last_}) {
        for (Root root : *part) {
            root.path = QDir::cleanPath(root.path);
            if (!root.path.isEmpty() && !paths.contains(root.path)) {
                paths.insert(root.path);
                wanted << root;
            }
        }
    }
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        if (!paths.contains(pathOfItem(topLevelItem(i))))
            remove(topLevelItem(i));
    // What stays keeps its item, and with it what is opened and chosen there;
    // the top level is always in the wanted order, so a new volume only
    // comes in between.
    for (int i = 0; i < wanted.size(); ++i) {
        const Root& root = wanted[i];
        QTreeWidgetItem* item = topLevelItem(i);
        if (item && pathOfItem(item) != root.path) {
            for (int j = i + 1; j < topLevelItemCount(); ++j)
                if (pathOfItem(topLevelItem(j)) == root.path) {
                    remove(topLevelItem(j)); // out of order: made again in its place
                    break;
                }
            item = nullptr;
        }
        if (item)
            setLook(item, root.label, root.drive);
        else
            insertTopLevelItem(i, makeFolder(root.path, root.label, root.drive));
    }
}

FolderTree::VolumeSource FolderTree::mountedVolumes(const QString& home)
{
    struct Seen {
        bool listed = false;
        QByteArray mounts;
        QList<Root> volumes;
    };
    auto seen = std::make_shared<Seen>();
    return [home, seen] {
        // The kernel's mount table is cheap to read and touches no mounted
        // file system (a stalled network share included); the volumes are
        // asked only when it changed, or every time when it cannot be read.
        const QByteArray mounts = readWholeFile(QStringLiteral("/proc/self/mountinfo")).value_or(QByteArray());
        if (seen->listed && !mounts.isEmpty() && mounts == seen->mounts)
            return seen->volumes;
        seen->listed = true;
        seen->mounts = mounts;
        seen->volumes.clear();
        for (const QString& volume : customerVolumes(home))
            seen->volumes.append({volume, QStorageInfo(volume).displayName(), true});
        return seen->volumes;
    };
}

QTreeWidgetItem* FolderTree::makeFolder(const QString& path, const QString& label, bool drive)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kPathRole, path);
    setLook(item, label, drive);
    item->setChildIndicatorPolicy(indicatorFor(path));
    return item;
}

void FolderTree::remove(QTreeWidgetItem* item)
{
    // The choice goes with its folder: nothing is chosen then, rather than a
    // neighbour whose scan the customer did not ask for.
    for (const QTreeWidgetItem* at = currentItem(); at; at = at->parent())
        if (at == item) {
            selectionModel()->clear();
            break;
        }
    delete item;
}

void FolderTree::list(QTreeWidgetItem* item, bool again)
{
    if (!item || (item->data(0, kListedRole).toBool() && !again))
        return;
    item->setData(0, kListedRole, true);
    const QDir dir(pathOfItem(item));
    // A name whose bytes are not UTF-8 is not listed: Qt's listing leaves it
    // out, since no QString names it.
    QStringList names = dir.entryList(kFolders, QDir::NoSort);
    sortFileNames(names);
    const QSet<QString> present(names.cbegin(), names.cend());
    for (int i = item->childCount() - 1; i >= 0; --i)
        if (!present.contains(item->child(i)->text(0)))
            remove(item->child(i));
    // The folders still there keep their items (and what is opened under
    // them) in the same order; new ones come in between.
    for (int at = 0; at < names.size(); ++at) {
        const QString& name = names[at];
        QTreeWidgetItem* child = item->child(at);
        if (child && child->text(0) == name) {
            if (child->childCount() == 0) // it may have got a subfolder since
                child->setChildIndicatorPolicy(indicatorFor(pathOfItem(child)));
            continue;
        }
        item->insertChild(at, makeFolder(dir.filePath(name), name, false));
    }
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QString FolderTree::pathOf(const QModelIndex& index) const
{
    return index.isValid() ? pathOfItem(itemFromIndex(index)) : QString();
}

QModelIndex FolderTree::indexOfPath(const QString& path)
{
    const QString wanted = QDir::cleanPath(path);
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        const QString top = pathOfItem(item);
        const QString prefix = top.endsWith('/') ? top : top + '/';
        if (wanted != top && !wanted.startsWith(prefix))
            continue;
        const QStringList steps = wanted.mid(prefix.size()).split('/', Qt::SkipEmptyParts);
        for (const QString& step : steps) {
            auto find = [&] {
                for (int i = 0; i < item->childCount(); ++i)
                    if (item->child(i)->text(0) == step)
                        return item->child(i);
                return static_cast<QTreeWidgetItem*>(nullptr);
            };
            list(item);
            QTreeWidgetItem* child = find();
            if (!child) {
                list(item, true);
                child = find();
            }
            if (!child)
                return {};
            item = child;
        }
        return indexFromItem(item);
    }
    return {};
}

void FolderTree::focusInEvent(QFocusEvent* event)
{
    if (currentIndex().isValid()) {
        QTreeWidget::focusInEvent(event);
        return;
    }
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

} // namespace zk
