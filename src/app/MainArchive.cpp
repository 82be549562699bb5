// The main window's side of the archive window: the format window's order
// settings that a shown order sets, and the restored photos.
#include "app/Main.h"

#include "app/Globals.h"
#include "order/Wybrane.h"
#include "order/rules/Opis.h"
#include "platform/Guarded.h"
#include "platform/ui/ThumbList.h"

#include <QCheckBox>
#include <QFileInfo>

ArchiveOrderSettings TA::archiveSettings() const
{
    if (!FWybrane)
        return {};
    return {FWybrane->PaperCode, FWybrane->WymusBox->isChecked()};
}

void TA::setArchiveSettings(const ArchiveOrderSettings& settings)
{
    if (!FWybrane)
        return;
    FWybrane->PaperCode = settings.PaperCode;
    FWybrane->WymusBox->setChecked(settings.WymusBox);
}

void TA::appendRestoredPhotos(const QList<RestoredPhoto>& photos)
{
    Multi->lockUpdate();
    zk::guarded("TA::appendRestoredPhotos", [&] {
        for (const RestoredPhoto& photo : photos) {
            const int j = Multi->appendItem(photo.picture, photo.path);
            Multi->setCaption(j, zk::Caption::Bottom, QFileInfo(photo.path).fileName());
            Multi->setCaption(j, zk::Caption::Info, photo.FormatCaption);
            Multi->setCaption(j, zk::Caption::Top, photo.CopiesCaption);
            for (auto which : {zk::Caption::Top, zk::Caption::Info, zk::Caption::Bottom})
                Multi->setCaptionBackground(j, which, photo.captionBackground);
            // The photo's own size, so the format window's shape check and the
            // editor's crop see the restored photo as it is.
            Multi->setFullSize(j, photo.fullSize.width(), photo.fullSize.height());
            Multi->setSizeKnown(j, photo.fullSize.isValid());
            Multi->setPayload(j, std::make_unique<TOpis>());
        }
    });
    Multi->unlockUpdate();
    if (Multi->count() > 0)
        Multi->select(0);
    MultiImageSelect(Multi->selectedIndex());
}
