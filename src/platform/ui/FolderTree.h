#pragma once
#include "platform/Files.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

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
    // The volumes, in two steps, so that the window thread never waits on a
    // mounted file system for them.
    struct VolumeSource {
        // The volumes there may be, in their order. Asked on the window thread
        // every volume poll, so it must be cheap and touch no mounted file
        // system (the kernel's mount table only).
        std::function<QList<MountedVolume>()> mounts;
        // The caption of one of them, or nullopt when it is not shown (not
        // ready, not a folder). Asked on a thread of its own, so it may block
        // for as long as the volume stalls; the others show meanwhile. Each
        // mount (the table's mount ID and path) is asked by one thread at a
        // time: one that answered nullopt is asked again at later polls until
        // it answers or goes, and another volume mounted at the same path is
        // asked at once, whatever the one before it still does.
        std::function<std::optional<QString>(const QString& path)> caption;
    };
    explicit FolderTree(QWidget* parent = nullptr);
    // Waits for no volume still being asked: its answer is dropped.
    ~FolderTree() override;
    // The top level: `first`, then the volumes `volumes` lists, then `last`.
    void setRoots(const QList<Root>& first, VolumeSource volumes = {}, const QList<Root>& last = {});
    // How often the volume source is asked (2 s unless told otherwise).
    void setVolumePollInterval(int ms);
    // Lists the volumes now and brings the top level in line with them: a
    // volume gone is taken away (and the choice with it, when it lay on that
    // volume), a new one is added in its place once its caption came;
    // everything else, opened and chosen folders included, stays as it is.
    void refreshVolumes();

    // The customer's volumes (customerMounts of the kernel's mount table)
    // under their display names (readyVolumeName).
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
    struct Answers;
    struct Caption {
        QByteArray id; // of the volume asked
        std::optional<QString> text;
        bool hasFolders = false;
    };

    QTreeWidgetItem* makeFolder(const QString& path, const QString& label, bool drive, bool hasFolders);
    void list(QTreeWidgetItem* item, bool again = false);
    void remove(QTreeWidgetItem* item);
    void ask(const MountedVolume& volume);
    void answered(int source, const MountedVolume& volume, const Caption& caption);
    void showVolumes();

    QList<Root> first_;
    QList<Root> last_;
    VolumeSource volumes_;
    QTimer* volumePoll_ = nullptr;
    QList<MountedVolume> mounts_;      // as last listed
    QHash<QString, Caption> captions_; // by path, for the volume last answered there
    QList<MountedVolume> asking_;      // the mounts being asked, one thread each
    int source_ = 0;                   // counts setRoots: answers for an older source are dropped
    std::shared_ptr<Answers> answers_; // shared with the threads asking
};

} // namespace zk
