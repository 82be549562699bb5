#include "platform/ui/FolderTree.h"

#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>

namespace zk {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kListedRole = Qt::UserRole + 1;
constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;

bool hasSubfolder(const QString& path)
{
    QDirIterator it(path, kFolders);
    return it.hasNext();
}

const QFileIconProvider& icons()
{
    static const QFileIconProvider provider;
    return provider;
}

} // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { list(item); });
}

void FolderTree::setRoots(const QList<Root>& roots)
{
    clear();
    for (const Root& root : roots)
        addFolder(nullptr, QDir::cleanPath(root.path), root.label, root.drive);
}

QTreeWidgetItem* FolderTree::addFolder(QTreeWidgetItem* parent, const QString& path, const QString& label, bool drive)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, label);
    item->setData(0, kPathRole, path);
    item->setIcon(0, icons().icon(drive ? QFileIconProvider::Drive : QFileIconProvider::Folder));
    item->setChildIndicatorPolicy(hasSubfolder(path) ? QTreeWidgetItem::ShowIndicator
                                                     : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void FolderTree::list(QTreeWidgetItem* item, bool again)
{
    if (!item || (item->data(0, kListedRole).toBool() && !again))
        return;
    item->setData(0, kListedRole, true);
    const QString path = item->data(0, kPathRole).toString();
    QStringList names = QDir(path).entryList(kFolders, QDir::NoSort);
    sortFileNames(names);
    if (again) {
        // Keep what is listed (and opened); add what is new, in order.
        QStringList known;
        for (int i = 0; i < item->childCount(); ++i)
            known << item->child(i)->text(0);
        for (const QString& name : names) {
            if (known.contains(name))
                continue;
            QTreeWidgetItem* child = addFolder(nullptr, QDir(path).filePath(name), name, false);
            int at = 0;
            while (at < item->childCount() && fileNameLess(item->child(at)->text(0), name))
                ++at;
            item->insertChild(at, child);
        }
    } else {
        for (const QString& name : names)
            addFolder(item, QDir(path).filePath(name), name, false);
    }
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QString FolderTree::pathOf(const QModelIndex& index) const
{
    const QTreeWidgetItem* item = index.isValid() ? itemFromIndex(index) : nullptr;
    return item ? item->data(0, kPathRole).toString() : QString();
}

QModelIndex FolderTree::indexOfPath(const QString& path)
{
    const QString wanted = QDir::cleanPath(path);
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        const QString top = item->data(0, kPathRole).toString();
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
