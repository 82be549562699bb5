#pragma once
#include <QList>
#include <QString>
#include <QTreeWidget>

#include <functional>

class QTimer;

namespace zk {

// A folder tree in the manner of the old platform's shell tree. Its invisible
// root stands for the desktop (an empty path); the top level holds the folders
// given to setRoots and the volumes a source lists, kept up to date while the
// tree lives. A folder's subfolders, hidden ones included, are listed in the
// old file system's name order, and read again each time it is opened.
class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    struct Root {
        QString path;
        QString label;
        bool drive = false; // a volume rather than a folder (its icon)
        bool operator==(const Root&) const = default;
    };
    // Lists the volumes; asked again every volume poll, so it must be cheap
    // when nothing changed.
    using VolumeSource = std::function<QList<Root>()>;

    explicit FolderTree(QWidget* parent = nullptr);
    // The top level: `first`, then the volumes `volumes` lists, then `last`.
    void setRoots(const QList<Root>& first, VolumeSource volumes = {}, const QList<Root>& last = {});
    // How often the volume source is asked (2 s unless told otherwise).
    void setVolumePollInterval(int ms);
    // Asks the volume source now and brings the top level in line with it: a
    // volume gone is taken away (and the choice with it, when it lay on that
    // volume), a new one is added in its place; everything else, opened and
    // chosen folders included, stays as it is.
    void refreshVolumes();

    // The customer's volumes (customerVolumes) under their display names; the
    // volumes are listed again only when the kernel's mount table changed.
    static VolumeSource mountedVolumes(const QString& home);

    // The folder of an index; empty for the desktop (the invisible root).
    QString pathOf(const QModelIndex& index) const;
    QString currentPath() const { return pathOf(currentIndex()); }
    // The item of a folder inside the first top-level folder that holds it,
    // listing the folders on the way (again, when one is missing since it was
    // listed); invalid when no top-level folder holds it.
    QModelIndex indexOfPath(const QString& path);

protected:
    // Taking the focus chooses nothing: the base class would make the first
    // folder current, and choosing a folder starts its scan.
    void focusInEvent(QFocusEvent* event) override;

private:
    QTreeWidgetItem* makeFolder(const QString& path, const QString& label, bool drive);
    void list(QTreeWidgetItem* item, bool again = false);
    void remove(QTreeWidgetItem* item);

    QList<Root> first_;
    QList<Root> last_;
    VolumeSource volumes_;
    QTimer* volumePoll_ = nullptr;
};

} // namespace zk
