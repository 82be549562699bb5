#pragma once
#include "platform/Currency.h"

#include <QImage>
#include <QString>

// The per-photo record of an order item. The order item owns it.
class TOpis {
public:
    QImage Backup;                // thumbnail kept while the automatic levels are shown on it
    bool WantProfile = false;     // the ICC colour profile is wanted for this photo
    bool WantAutoLevels = false;  // the automatic colour improvement is requested
    bool AutoLevelsBaked = false; // the improvement is already saved in the item's file
    // Gadget products.
    QString SourceFile;
    qint32 PosX = 0;
    qint32 PosY = 0;
    qint32 ZoomWidth = 0;
    QString FormatName;
    QString GroupName;
    zk::Currency Price;
    zk::Currency FirstPrice;
    zk::Currency NextPrice;
};
