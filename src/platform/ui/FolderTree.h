#pragma once
#include <QList>
#include <QString>
#include <QTreeWidget>

namespace zk {

// A folder tree in the manner of the old platform's shell tree. Its invisible
// root stands for the desktop (an empty path); the top level holds the folders
// given to setRoots. A folder's subfolders, hidden ones included, are listed in
// the old file system's name order when it is first opened or searched, and
// not refreshed by themselves afterwards.
class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    struct Root {
        QString path;
        QString label;
        bool drive = false; // a volume rather than a folder (its icon)
    };

    explicit FolderTree(QWidget* parent = nullptr);
    void setRoots(const QList<Root>& roots);

    // The folder of an index; empty for the desktop (the invisible root).
    QString pathOf(const QModelIndex& index) const;
    QString currentPath() const { return pathOf(currentIndex()); }
    // The item of a folder inside one of the top-level folders, listing the
    // folders on the way (again, when one is missing since it was listed);
    // invalid when no top-level folder holds it.
    QModelIndex indexOfPath(const QString& path);

protected:
    // Taking the focus chooses nothing: the base class would make the first
    // folder current, and choosing a folder starts its scan.
    void focusInEvent(QFocusEvent* event) override;

private:
    QTreeWidgetItem* addFolder(QTreeWidgetItem* parent, const QString& path, const QString& label, bool drive);
    void list(QTreeWidgetItem* item, bool again = false);
};

} // namespace zk
