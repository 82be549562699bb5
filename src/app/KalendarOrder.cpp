/*
 * Gives the calendar and card composer a view of the order. It reads the format window's selected
 * photo and highlighted surface and the format chooser's selected format name. It can also repoint
 * the selected order entry at a composed photo. Every read goes through the globals FWybrane and
 * FFormat. When a window or a selection is missing, a read returns an empty string or -1.
 */
#include "app/KalendarOrder.h"

#include "app/Globals.h"
#include "app/MinorWindows.h"
#include "compose/Kalendar.h"
#include "order/Wybrane.h"
#include "platform/AppDir.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ThumbList.h"

namespace {

class FormatWindowOrder : public ComposerOrder {
public:
    QString photoFile() const override
    {
        const int i = selected();
        // selected() is -1 whenever FWybrane or its list is missing, so the list is only read when
        // both exist.
        return i < 0 ? QString() : FWybrane->Multi->fileName(i);
    }

    int surfaceIndex() const override { return FWybrane ? FWybrane->Papier->selectedIndex() : -1; }

    QString formatName() const override
    {
        if (!FFormat)
            return {};
        const int i = FFormat->Formaty->selectedIndex();
        // Takes the bottom caption of the chooser's highlighted format; empty when nothing is
        // selected.
        return i < 0 ? QString() : FFormat->Formaty->caption(i, zk::Caption::Bottom);
    }

    QString programFolder() const override { return zk::AppDir(); }

    bool repointPhoto(const ComposedPhoto& photo) override
    {
        // Returns false and changes nothing when the format window, its list or a selection is
        // missing.
        const int i = selected();
        if (i < 0)
            return false;
        zk::ThumbList* list = FWybrane->Multi;
        list->setFileName(i, photo.file);
        list->setCaption(i, zk::Caption::Bottom, photo.nameCaption);
        list->setCaption(i, zk::Caption::Info, photo.formatCaption);
        const QSize box = list->thumbSize();
        // When the picture cannot be loaded, the entry keeps its old thumbnail while its file and
        // captions already name the new photo.
        if (const auto thumb = zk::loadImage(photo.file, box))
            list->setPicture(i, zk::scaledToFit(thumb->image, box));
        // The full size comes from the composed photo, not from the loaded thumbnail, which is
        // scaled down to the list's thumb box.
        list->setFullSize(i, photo.fullSize.width(), photo.fullSize.height());
        list->setSizeKnown(i, true);
        return true;
    }

private:
    static int selected()
    {
        if (!FWybrane || !FWybrane->Multi)
            return -1;
        return FWybrane->Multi->selectedIndex();
    }
};

} // namespace

std::unique_ptr<ComposerOrder> formatWindowOrder()
{
    return std::make_unique<FormatWindowOrder>();
}
