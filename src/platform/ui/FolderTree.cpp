#include "platform/ui/FolderTree.h"

#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QSet>
#include <QTimer>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

QTreeWidgetItem::ChildIndicatorPolicy indicatorFor(bool hasFolders)
{
    return hasFolders ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless;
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

// Where the threads asking for captions hand in their answers: a tree that
// goes leaves it first, so an answer that comes late reaches no tree that is
// gone.
struct FolderTree::Answers {
    std::mutex lock;
    FolderTree* tree = nullptr;
};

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

FolderTree::~FolderTree()
{
    if (answers_) {
        const std::lock_guard<std::mutex> hold(answers_->lock);
        answers_->tree = nullptr;
    }
}

void FolderTree::setRoots(const QList<Root>& first, VolumeSource volumes, const QList<Root>& last)
{
    clear();
    first_ = first;
    last_ = last;
    volumes_ = std::move(volumes);
    ++source_;
    mounts_.clear();
    captions_.clear();
    if (!answers_) {
        answers_ = std::make_shared<Answers>();
        answers_->tree = this;
    }
    refreshVolumes();
    if (volumes_.mounts)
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
    mounts_ = volumes_.mounts ? volumes_.mounts() : QList<MountedVolume>();
    QSet<QString> present;
    for (const MountedVolume& volume : std::as_const(mounts_)) {
        present.insert(volume.path);
        ask(volume);
    }
    for (auto it = captions_.begin(); it != captions_.end();)
        it = present.contains(it.key()) ? std::next(it) : captions_.erase(it);
    showVolumes();
}

void FolderTree::ask(const MountedVolume& volume)
{
    // A volume that answered with its caption is not asked again; one that
    // was not ready is, until it is.
    const auto known = captions_.constFind(volume.path);
    if ((known != captions_.cend() && known->id == volume.id && known->text) || asking_.contains(volume) ||
        !volumes_.caption)
        return;
    // One thread per mount being asked, never a second while the first hangs;
    // a volume mounted at its path later is another mount. The thread is left
    // to itself: nothing waits for a volume that stalls, not even the
    // program's end.
    asking_.append(volume);
    try {
        std::thread([answers = answers_, source = source_, caption = volumes_.caption, volume] {
            Caption answer{volume.id, std::nullopt, false};
            try {
                answer.text = caption(volume.path);
                answer.hasFolders = answer.text && hasSubfolder(volume.path);
            } catch (...) {
                answer.text.reset();
            }
            const std::lock_guard<std::mutex> hold(answers->lock);
            if (FolderTree* tree = answers->tree)
                QMetaObject::invokeMethod(
                    tree, [tree, source, volume, answer] { tree->answered(source, volume, answer); },
                    Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error& e) {
        asking_.removeOne(volume); // asked again at the next poll
        qWarning("cannot ask for the volume %s: %s", qPrintable(volume.path), e.what());
    }
}

void FolderTree::answered(int source, const MountedVolume& volume, const Caption& caption)
{
    asking_.removeOne(volume);
    if (!mounts_.contains(volume))
        return; // gone meanwhile, perhaps for another volume at its path, asked on its own
    if (source != source_) {
        ask(volume); // asked for the volumes listed before
        return;
    }
    captions_.insert(volume.path, caption);
    showVolumes();
}

void FolderTree::showVolumes()
{
    QList<Root> volumes;
    QHash<QString, bool> volumeFolders;
    for (const MountedVolume& volume : std::as_const(mounts_)) {
        const auto caption = captions_.constFind(volume.path);
        if (caption == captions_.cend() || caption->id != volume.id || !caption->text)
            continue;
        volumes.append({volume.path, *caption->text, true});
        volumeFolders.insert(QDir::cleanPath(volume.path), caption->hasFolders);
    }
    QList<Root> wanted;
    QSet<QString> paths;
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
        if (item) {
            setLook(item, root.label, root.drive);
        } else {
            // A volume's subfolders were looked for by the thread that asked
            // for its caption, never here.
            const auto folders = volumeFolders.constFind(root.path);
            const bool hasFolders = folders != volumeFolders.cend() ? *folders : hasSubfolder(root.path);
            insertTopLevelItem(i, makeFolder(root.path, root.label, root.drive, hasFolders));
        }
    }
}

FolderTree::VolumeSource FolderTree::mountedVolumes(const QString& home)
{
    // The kernel's mount table is cheap to read and touches no mounted file
    // system (a stalled network share included); it alone decides which
    // volumes may be the customer's, and only those are asked for a caption.
    // Its candidates are worked out again only when it changed.
    struct Seen {
        QByteArray table;
        QList<MountedVolume> mounts;
    };
    auto seen = std::make_shared<Seen>();
    return {[home, seen] {
                QByteArray table = readWholeFile(QStringLiteral("/proc/self/mountinfo")).value_or(QByteArray());
                if (table != seen->table) {
                    seen->mounts = customerMounts(table, home);
                    seen->table = std::move(table);
                }
                return seen->mounts;
            },
            readyVolumeName};
}

QTreeWidgetItem* FolderTree::makeFolder(const QString& path, const QString& label, bool drive, bool hasFolders)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kPathRole, path);
    setLook(item, label, drive);
    item->setChildIndicatorPolicy(indicatorFor(hasFolders));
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
                child->setChildIndicatorPolicy(indicatorFor(hasSubfolder(pathOfItem(child))));
            continue;
        }
        const QString path = dir.filePath(name);
        item->insertChild(at, makeFolder(path, name, false, hasSubfolder(path)));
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
