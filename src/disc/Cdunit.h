#pragma once
// The disc window: writes an order to a CD/DVD instead of sending it.
#include "disc/rules/Burn.h"
#include "platform/disc/Burner.h"
#include "platform/ui/Form.h"

#include <QDateTime>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QTimer;

// What the disc window needs of the windows around it. The program's own
// implementation reads the order windows; tests give their own.
class DiscHost {
public:
    virtual ~DiscHost() = default;
    // The order as it stands when a burn starts.
    virtual DiscOrder TakeOrder() = 0;
    // Points photo `index` of the order list at `to`, if it still is `from`;
    // the photo keeps its name on screen.
    virtual void RepointPhoto(int index, const QString& from, const QString& to) = 0;
    // The done dialog, modally.
    virtual void ShowDone() = 0;
    // One of the program's picture buttons, named `name`, with the face `face`,
    // at `at`; `click` runs when it is clicked.
    virtual QWidget* PictureButton(QWidget* parent, const QString& name, const QString& face, QPoint at,
                                   std::function<void()> click) = 0;
};

class TFCD : public zk::Form {
    Q_OBJECT
public:
    explicit TFCD(std::unique_ptr<DiscHost> host, QWidget* parent = nullptr);
    ~TFCD() override;

    // The burner; the window owns it. Replacing it is for tests, between burns.
    zk::Burner* Burn = nullptr;
    void setBurner(std::unique_ptr<zk::Burner> burner);

    QWidget* Panel1 = nullptr; // buttons
    QWidget* Panel2 = nullptr; // lists and progress
    QWidget* Panel3 = nullptr; // title, drags the window
    QLabel* Label9 = nullptr;  // "Nagraj zlecenie"
    QComboBox* Drives = nullptr;
    QComboBox* Speed = nullptr;
    QProgressBar* BufBar = nullptr;
    QProgressBar* HBufBar = nullptr;
    QProgressBar* CDBar = nullptr;
    QLabel* SizeLab = nullptr;
    QWidget* WCButton1 = nullptr; // "rozpocznij nagrywanie"
    QWidget* WrocBtn = nullptr;   // "wróć"
    QTimer* Licznik = nullptr;

    bool burning() const { return Burning; }

public slots:
    void DrivesChange();
    void HSNeoBtn3Click();
    void HSNeoBtn1Click();
    void LicznikTimer();
    void BurnWriteDone(const QString& error);

protected:
    void FormShow() override;
    void FormClose(zk::CloseAction& action) override;

private:
    // Prepares the order and starts the write; every way out that does not
    // start it abandons the attempt.
    void startBurn();
    bool addPhoto(const DiscOrder& order, const OrderPlace& place, size_t i, const QString& temp, QString& surface);
    // Ends an attempt that did not burn: the medium is unlocked, the order
    // stays as it was and the files the attempt wrote go at the next attempt.
    void abandon(const QString& message);
    void finishBurn();
    void resetBars();

    std::unique_ptr<DiscHost> host_;
    std::unique_ptr<zk::Burner> burner_;
    bool Burning = false;
    bool WriteDone = false;
    QString writeError_;
    // The attempt in progress: the files it wrote into Temp/ and the photos
    // to point at their converted JPEG files once the disc is written.
    QStringList written_;
    std::vector<std::pair<int, std::pair<QString, QString>>> repoints_;
    // The JPEG files of the attempt, each with its photo's name, as they were
    // when the image took them in. The write reads them only when it reaches
    // them, and a working copy may share the photo's bytes: a photo changed
    // meanwhile fails the burn with its name instead of passing as done.
    struct Taken {
        QString file;
        QString photo;
        qint64 size = 0;
        QDateTime modified;
    };
    std::vector<Taken> taken_;
    // "" when every file taken in is as it was, else why the disc is not the order.
    QString changedSinceTaken() const;
    // Files of an attempt that did not burn, removed before the next one.
    QStringList leftovers_;
    // The JPEG files in Temp/ that burns converted photos into, each with the
    // photo it was made from: a photo pointed at one keeps that photo's name
    // on the disc.
    QHash<QString, QString> madeFrom_;
};

// The one instance, created at start-up by the main window.
extern TFCD* FCD;
