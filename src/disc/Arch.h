#pragma once
// The archive window: the orders kept in Archiwum/, their photos with format,
// surface and copies, deleting orders and putting an order's photos back into
// a new order.
#include "disc/rules/Archive.h"
#include "order/Dodajthread.h"
#include "platform/ui/Form.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

class QLabel;
class QListWidget;
class TWCButton;
namespace zk {
class ThumbList;
}

// One archived photo put back into the order.
struct RestoredPhoto {
    QString path;   // the photo in the archive
    QImage picture; // the thumbnail the archive window shows
    QString FormatCaption;
    QString CopiesCaption;
    QSize fullSize; // from the photo's own header; empty when unknown
    QColor captionBackground;
};

// What the archive window needs of the main window.
class ArchiveHost {
public:
    virtual ~ArchiveHost() = default;
    // The format window's PaperCode and WymusBox, which a shown order sets.
    virtual ArchiveOrderSettings archiveSettings() const = 0;
    virtual void setArchiveSettings(const ArchiveOrderSettings& settings) = 0;
    // Appends the photos to the order list, each with a new TOpis, selects the
    // first item of the list and shows that selection.
    virtual void appendRestoredPhotos(const QList<RestoredPhoto>& photos) = 0;
};

class TFArchiwum : public zk::Form, private ScanView {
    Q_OBJECT
public:
    explicit TFArchiwum(QWidget* parent = nullptr);
    ~TFArchiwum() override;

    void setHost(ArchiveHost* host) { host_ = host; }

    QWidget* Panel1 = nullptr;
    QLabel* Label9 = nullptr;
    QWidget* Panel2 = nullptr;
    QListWidget* Zlecenia = nullptr;
    zk::ThumbList* Multi = nullptr;
    TWCButton* DodajBtn = nullptr;
    TWCButton* UsunBtn = nullptr;
    TWCButton* UsunAllBtn = nullptr;
    TWCButton* WrocBtn = nullptr;

    // Set while an order is being shown.
    bool busy() const { return Busy; }

    void ZleceniaClick();
    void DodajBtnClick();
    void UsunBtnClick();
    void UsunAllBtnClick();
    void WrocBtnClick();

    // The thumbnail box of the view.
    static constexpr QSize kThumbBox{130, 130};

protected:
    void FormShow() override;
    void FormClose(zk::CloseAction& action) override;
    bool FormKeyDown(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scanBegin(quint64 scan) override;
    void scanListed(quint64 scan, int count) override;
    void scanItems(quint64 scan, const QList<ScanItem>& items) override;
    void scanEnd(quint64 scan, bool listed) override;
    // Ends a showing at once: its thread is stopped and its late calls ignored.
    void stopShowing();
    void endShowing();
    void closeWindow();
    QString archiveDir() const;
    // Removes the order list's entries that are gone; reports the failures once.
    void reportFailures(const QStringList& failures);

    bool Busy = false;
    ArchiveHost* host_ = nullptr;
    std::unique_ptr<TDodaj> scanThread_;
    quint64 scanNumber_ = 0;
};

// The one instance, created at start-up by the main window.
extern TFArchiwum* FArchiwum;
