// The photo editor window: loading the current item of its opener's list,
// the buttons and their operations, the busy guard, saving a copy into Temp/
// and pointing the item at it, leaving with the question, help pages, layouts.
#include "compose/Edycja.h"
#include "compose/rules/PhotoEdit.h"
#include "compose/rules/RedEye.h"
#include "order/rules/AutoLevels.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Wcbutton.h"

#include "ShownRecorder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using compose::EditOp;

// A photo with every pixel different enough for each operation to change it.
QImage photoPixels(QSize size = {64, 48})
{
    QImage img(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            uchar* p = img.scanLine(y) + 3 * x;
            p[0] = uchar(40 + 3 * x), p[1] = uchar(60 + 2 * y), p[2] = uchar(90 + x + y);
        }
    return img;
}

// The opener's side: one list with the photo as its current item.
struct Host : EditorHost {
    explicit Host(bool opis = true) : opis_(opis) {}
    zk::ThumbList* editorList() override { return &list; }
    bool editorItemsHaveOpis() const override { return opis_; }
    float editorCropAspect() const override { return aspect; }
    void setEditorCropAspect(float a) override { aspect = a; }
    bool editorForcedFormat() const override { return forced; }
    int editorServiceKind() const override { return serviceKind; }
    void editorSaved(int index) override { saved << index; }

    zk::ThumbList list;
    float aspect = 0.68f;
    bool forced = true;
    int serviceKind = 0;
    QList<int> saved;
    bool opis_;
};

class Editor : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    void SetUp() override
    {
        edit.FormatWindow = &host;
        edit.KeepQuestion = [this] {
            ++asked;
            return keepAnswer;
        };
        photoFile = home.file("IMG_1234.PNG");
        ASSERT_TRUE(photoPixels().save(photoFile, "PNG"));
    }
    void TearDown() override
    {
        edit.hide();
        TFEdit::setPhotoWriter({});
        TFEdit::setWorkHook({});
    }

    // The photo as the item of a list, with its order captions.
    int addItem(Host& h, const QString& file, TOpis opis = {})
    {
        QImage thumb(30, 20, QImage::Format_RGB888);
        thumb.fill(Qt::gray);
        const int i = h.list.appendItem(thumb, file);
        h.list.setCaption(i, zk::Caption::Info, QString::fromUtf8("10x15 błyszczący"));
        h.list.setCaption(i, zk::Caption::Top, "Liczba kopii: 2");
        h.list.setCaption(i, zk::Caption::Bottom, QFileInfo(file).fileName());
        h.list.setFullSize(i, 64, 48);
        if (h.opis_)
            h.list.setPayload(i, std::make_unique<TOpis>(opis));
        h.list.select(i);
        return i;
    }

    // Opens the editor as its opener does and waits for the photo.
    void open(TOpis opis = {})
    {
        item = addItem(host, photoFile, opis);
        openOnly();
    }
    void openOnly()
    {
        const int before = edit.activateCount();
        edit.Show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit.activateCount() > before && !edit.busy(); }, 10000));
        ASSERT_FALSE(edit.edit().photo().isNull());
    }

    QStringList tempFiles() const { return QDir(home.file("Temp")).entryList(QDir::Files | QDir::Hidden); }

    zk::test::TempHome home;
    Host host;
    TFEdit edit;
    QString photoFile;
    int item = -1;
    int asked = 0;
    int keepAnswer = 2;
};

TEST_F(Editor, OpensOnTheCurrentItemAndLeavesItAloneWithoutChanges)
{
    EXPECT_EQ(edit.windowTitle(), "Edycja");
    EXPECT_GE(edit.minimumWidth(), 800);
    EXPECT_GE(edit.minimumHeight(), 600);
    EXPECT_FALSE(edit.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(edit.windowFlags() & Qt::WindowSystemMenuHint);
    open();
    EXPECT_TRUE(edit.edit().photo() == photoPixels());
    EXPECT_TRUE(edit.Image->image() == photoPixels());
    EXPECT_FALSE(edit.Modified);
    EXPECT_FALSE(edit.edit().hasUndo());
    EXPECT_TRUE(edit.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(edit.L1->text(), "0");
    EXPECT_TRUE(edit.FileLab->text().isEmpty());

    // Undo right after opening does nothing; "dalej" writes nothing and closes.
    QTest::mouseClick(edit.CofnijBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == photoPixels());
    QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_EQ(host.list.fileName(item), photoFile);
    // Closing emptied the view and the undo state.
    EXPECT_TRUE(edit.Image->isEmpty());
    EXPECT_TRUE(edit.edit().photo().isNull());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Editor, EveryButtonRunsItsOperation)
{
    struct Case {
        TWCButton* TFEdit::*button;
        std::function<QImage(const QImage&)> expected;
        const char* counters; // L1 L2 L3 afterwards
    } cases[] = {
        {&TFEdit::EZ180, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::TurnHalf); }, "0 0 0"},
        {&TFEdit::EZ90, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::TurnQuarter); }, "0 0 0"},
        {&TFEdit::BW, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::Grey); }, "0 0 0"},
        {&TFEdit::Sepia, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::Sepia); }, "0 0 0"},
        {&TFEdit::EZButton11, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::Brighter); }, "0 0 0"},
        {&TFEdit::EZButton14, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::Darker); }, "0 0 0"},
        {&TFEdit::EZButton12, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::MoreContrast); }, "0 0 0"},
        {&TFEdit::EZButton15, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::LessContrast); }, "0 0 0"},
        {&TFEdit::EZButton13, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::MoreSaturation); }, "0 0 0"},
        {&TFEdit::EZButton16, [](const QImage& p) { return compose::ApplyEditOp(p, EditOp::LessSaturation); }, "0 0 0"},
        {&TFEdit::EZButton7, [](const QImage& p) { return compose::AddRgb(p, 5, 0, 0); }, "5 0 0"},
        {&TFEdit::EZButton4, [](const QImage& p) { return compose::AddRgb(p, -5, 0, 0); }, "-5 0 0"},
        {&TFEdit::EZButton8, [](const QImage& p) { return compose::AddRgb(p, 0, 5, 0); }, "0 5 0"},
        {&TFEdit::EZButton5, [](const QImage& p) { return compose::AddRgb(p, 0, -5, 0); }, "0 -5 0"},
        {&TFEdit::EZButton17, [](const QImage& p) { return compose::AddRgb(p, 0, 0, 5); }, "0 0 5"},
        {&TFEdit::EZButton18, [](const QImage& p) { return compose::AddRgb(p, 0, 0, -5); }, "0 0 -5"},
    };
    for (const Case& c : cases) {
        TWCButton* button = edit.*c.button;
        SCOPED_TRACE(button->objectName().toStdString());
        open();
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(edit.edit().photo() == c.expected(photoPixels()));
        EXPECT_TRUE(edit.Image->image() == edit.edit().photo());
        EXPECT_TRUE(edit.Modified);
        EXPECT_TRUE(edit.FileLab->text().isEmpty());
        EXPECT_EQ(QStringList({edit.L1->text(), edit.L2->text(), edit.L3->text()}).join(' '), c.counters);
        // Undo restores the photo; the counters keep their step.
        QTest::mouseClick(edit.CofnijBtn, Qt::LeftButton);
        EXPECT_TRUE(edit.edit().photo() == photoPixels());
        EXPECT_EQ(QStringList({edit.L1->text(), edit.L2->text(), edit.L3->text()}).join(' '), c.counters);
        QTest::mouseClick(edit.WrocBtn, Qt::LeftButton); // the question answers "nie"
        ASSERT_FALSE(edit.isVisible());
        host.list.clear();
    }
    EXPECT_EQ(asked, int(std::size(cases)));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(Editor, TheToolsRefusePressesWhileAnOperationRuns)
{
    open();
    // The work waits on the worker until the window has been pressed everywhere.
    std::atomic<bool> release{false};
    std::atomic<int> pieces{0};
    TFEdit::setWorkHook([&] {
        ++pieces;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    QString status;
    bool stillVisible = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(edit.busy());
        status = edit.FileLab->text();
        for (TWCButton* b :
             {edit.EZ180, edit.BW, edit.EZButton7, edit.CofnijBtn, edit.Reset, edit.DalejBtn, edit.WrocBtn})
            QTest::mouseClick(b, Qt::LeftButton);
        edit.close();
        stillVisible = edit.isVisible();
        release = true;
    });
    QTest::mouseClick(edit.EZ90, Qt::LeftButton);
    EXPECT_EQ(status, QString::fromUtf8("Obracanie zdjęcia. Proszę czekać."));
    EXPECT_TRUE(stillVisible);
    EXPECT_EQ(pieces.load(), 1);
    // Only the quarter turn happened, and its undo state is the photo before it.
    EXPECT_TRUE(edit.edit().photo() == compose::TurnQuarterClockwise(photoPixels()));
    EXPECT_TRUE(edit.edit().undoState() == photoPixels());
    EXPECT_EQ(edit.L1->text(), "0");
    EXPECT_TRUE(edit.isVisible());
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(edit.busy());
    EXPECT_EQ(edit.BarMulti->value(), 0); // a finished bar goes back to 0
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(Editor, AutomaticLevelsAtLoadingCountAsAChangeAndAreSavedIntoTheItem)
{
    // A dull photo: the automatic levels change it.
    QImage dull(40, 30, QImage::Format_RGB888);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uchar* p = dull.scanLine(y) + 3 * x;
            p[0] = uchar(100 + x), p[1] = uchar(110 + y), p[2] = uchar(120 + (x + y) / 2);
        }
    ASSERT_TRUE(dull.save(photoFile, "PNG"));
    QImage levelled = dull.copy();
    ASSERT_TRUE(AutoLevels(levelled));
    ASSERT_FALSE(levelled == dull);

    TOpis wants;
    wants.WantAutoLevels = true;
    open(wants);
    EXPECT_TRUE(edit.edit().photo() == levelled);
    EXPECT_TRUE(edit.Modified);
    EXPECT_TRUE(edit.AutoLevelsApplied);
    // The levels of loading cannot be undone.
    QTest::mouseClick(edit.CofnijBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == levelled);

    QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
    EXPECT_FALSE(edit.isVisible());
    const QString copy = home.file("Temp/IMG_12340.jpg");
    EXPECT_EQ(host.list.fileName(item), copy);
    EXPECT_EQ(host.list.caption(item, zk::Caption::Bottom), "IMG_12340.jpg");
    EXPECT_EQ(host.list.caption(item, zk::Caption::Info), QString::fromUtf8("10x15 błyszczący"));
    EXPECT_EQ(host.list.caption(item, zk::Caption::Top), "Liczba kopii: 2");
    EXPECT_EQ(host.list.fullWidth(item), 40);
    EXPECT_EQ(host.list.fullHeight(item), 30);
    EXPECT_EQ(host.list.picture(item).size(), QSize(40, 30)); // the thumbnail of the copy
    EXPECT_TRUE(host.list.payload<TOpis>(item)->AutoLevelsBaked);
    EXPECT_EQ(host.saved, QList<int>{item});
    const auto saved = zk::decodeJpegFile(copy);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fullSize, QSize(40, 30));
    // Quality 95: every channel within a few levels of the levelled photo.
    int worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40 * 3; ++x)
            worst = std::max(worst, std::abs(saved->image.constScanLine(y)[x] - levelled.constScanLine(y)[x]));
    EXPECT_LE(worst, 8);

    // A photo that already carries the levels is not levelled again, and counts as unchanged.
    TOpis baked;
    baked.WantAutoLevels = true;
    baked.AutoLevelsBaked = true;
    host.list.clear();
    open(baked);
    EXPECT_TRUE(edit.edit().photo() == dull);
    EXPECT_FALSE(edit.Modified);
    EXPECT_TRUE(edit.AutoLevelsApplied);
}

TEST_F(Editor, ResetReloadsTheItemsFileAndLeavesUndo)
{
    open();
    QTest::mouseClick(edit.EZButton8, Qt::LeftButton);
    QTest::mouseClick(edit.BW, Qt::LeftButton);
    const QImage beforeGrey = compose::AddRgb(photoPixels(), 0, 5, 0);
    QTest::mouseClick(edit.Reset, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == photoPixels());
    EXPECT_EQ(edit.L2->text(), "0");
    EXPECT_TRUE(edit.Modified);
    QTest::mouseClick(edit.CofnijBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == beforeGrey);

    // Reset on an unchanged photo still makes "dalej" write a copy.
    edit.hide();
    host.list.clear();
    open();
    QTest::mouseClick(edit.Reset, Qt::LeftButton);
    QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
    EXPECT_EQ(tempFiles(), QStringList{"IMG_12340.jpg"});
}

TEST_F(Editor, LeavingAsksAboutChanges)
{
    struct Case {
        bool change;
        int answer;
        bool asks;
        QStringList temp;
    } cases[] = {
        {false, 1, false, {}},
        {true, 2, true, {}},
        {true, 0, true, {}}, // the question closed without an answer
        {true, 1, true, {"IMG_12340.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer * 10 + c.change);
        QDir(home.file("Temp")).removeRecursively();
        host.list.clear();
        asked = 0;
        keepAnswer = c.answer;
        open();
        if (c.change)
            QTest::mouseClick(edit.EZ180, Qt::LeftButton);
        QTest::mouseClick(edit.WrocBtn, Qt::LeftButton);
        EXPECT_FALSE(edit.isVisible());
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        EXPECT_EQ(tempFiles(), c.temp);
        EXPECT_EQ(host.list.fileName(item), c.temp.isEmpty() ? photoFile : home.file("Temp/" + c.temp.front()));
    }
}

TEST_F(Editor, AFailedSaveIsReportedAndTheEditorStaysWithTheEdit)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"Temp cannot be created",
         [this] { zk::test::writeAll(home.file("Temp"), "a file where the folder should be"); }},
        {"the copy cannot be written",
         [] {
             TFEdit::setPhotoWriter([](const QImage&, int, const QString& path) {
                 zk::test::writeAll(path, "half a JPE"); // a write that stopped half way
                 return false;
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        host.list.clear();
        host.saved.clear();
        open();
        c.arrange();
        QTest::mouseClick(edit.EZ90, Qt::LeftButton);
        QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
        EXPECT_EQ(messages,
                  QStringList{QString::fromUtf8("Nie udało się zapisać zmienionego zdjęcia w folderze Temp.")});
        EXPECT_TRUE(edit.isVisible());
        EXPECT_TRUE(edit.edit().photo() == compose::TurnQuarterClockwise(photoPixels()));
        EXPECT_EQ(host.list.fileName(item), photoFile);
        EXPECT_EQ(host.list.caption(item, zk::Caption::Bottom), "IMG_1234.PNG");
        EXPECT_TRUE(host.saved.isEmpty());
        if (QFileInfo(home.file("Temp")).isDir()) {
            EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
        }
        // Once the cause is gone, the same edit saves.
        QFile::remove(home.file("Temp"));
        TFEdit::setPhotoWriter({});
        QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
        EXPECT_FALSE(edit.isVisible());
        EXPECT_EQ(host.list.fileName(item), home.file("Temp/IMG_12340.jpg"));
        QDir(home.file("Temp")).removeRecursively();
    }
}

TEST_F(Editor, TheCopyTakesNoNameThatAnEntryHolds)
{
    struct Case {
        const char* what;
        std::function<void()> plant; // something at the first free name
    } cases[] = {
        {"a dangling link",
         [this] { ASSERT_TRUE(QFile::link(home.file("outside/planted.jpg"), home.file("Temp/IMG_12340.jpg"))); }},
        {"a file of the same name in other letters",
         [this] { zk::test::writeAll(home.file("Temp/img_12340.JPG"), "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.file("Temp")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home.file("Temp")));
        ASSERT_TRUE(QDir().mkpath(home.file("outside")));
        c.plant();
        host.list.clear();
        open();
        QTest::mouseClick(edit.EZ90, Qt::LeftButton);
        QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
        EXPECT_FALSE(edit.isVisible());
        EXPECT_EQ(host.list.fileName(item), home.file("Temp/IMG_12341.jpg"));
        EXPECT_TRUE(QFileInfo(home.file("Temp/IMG_12341.jpg")).isFile());
        EXPECT_FALSE(QFileInfo::exists(home.file("outside/planted.jpg"))) << "nothing written through the link";
    }
}

TEST_F(Editor, APhotoWithTheLongestNameSaves)
{
    // 250 bytes ("ż" takes two); the copy's name takes 251 of the 255 a name may have.
    photoFile = home.file(QString(123, QChar(0x017C)) + ".png");
    ASSERT_EQ(QFile::encodeName(QFileInfo(photoFile).fileName()).size(), 250);
    ASSERT_TRUE(photoPixels().save(photoFile, "PNG"));
    open();
    QTest::mouseClick(edit.EZ90, Qt::LeftButton);
    QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_FALSE(edit.isVisible());
    const QString copy = home.file("Temp/" + QString(123, QChar(0x017C)) + "0.jpg");
    EXPECT_EQ(host.list.fileName(item), copy);
    EXPECT_EQ(QImage(copy).size(), QSize(48, 64));
    EXPECT_EQ(tempFiles(), QStringList{QFileInfo(copy).fileName()});
}

TEST_F(Editor, AnUnreadablePhotoIsReported)
{
    // A JPEG cut short would show grey where its data ends: the editor takes it for unreadable too.
    const QByteArray jpeg = zk::encodeJpeg(photoPixels({320, 240}), 90).value();
    const std::pair<const char*, QByteArray> files[] = {
        {"not a picture", "not a picture"},
        {"a JPEG cut short", zk::test::spoiltJpeg(jpeg, zk::test::JpegFault::CutShort)},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        messages.clear();
        host.list.clear();
        zk::test::writeAll(photoFile, bytes);
        item = addItem(host, photoFile);
        const int activations = edit.activateCount();
        edit.Show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit.activateCount() > activations && !edit.busy(); }, 5000));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8("Nieprawidłowy plik.")});
        EXPECT_TRUE(edit.edit().photo().isNull());
        // The tools do nothing without a photo; leaving still works.
        QTest::mouseClick(edit.EZ90, Qt::LeftButton);
        EXPECT_FALSE(edit.Modified);
        QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
        EXPECT_FALSE(edit.isVisible());
    }
}

TEST_F(Editor, TheDesignersListIsEditedWithoutATOpis)
{
    Host designer(false);
    edit.Designer = &designer;
    edit.FromDesigner = true;
    addItem(host, home.file("other.png")); // the format window's list is not touched
    const int i = addItem(designer, photoFile);
    openOnly();
    EXPECT_TRUE(edit.edit().photo() == photoPixels());
    QTest::mouseClick(edit.EZ90, Qt::LeftButton);
    QTest::mouseClick(edit.Reset, Qt::LeftButton); // reloads the designer's item
    EXPECT_TRUE(edit.edit().photo() == photoPixels());
    QTest::mouseClick(edit.EZ90, Qt::LeftButton);
    QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
    EXPECT_EQ(designer.list.fileName(i), home.file("Temp/IMG_12340.jpg"));
    EXPECT_EQ(designer.saved, QList<int>{i});
    EXPECT_EQ(host.list.fileName(0), home.file("other.png"));
    EXPECT_TRUE(host.saved.isEmpty());
}

TEST_F(Editor, APhotoLargerThanTheScreenIsShownThroughAScreenSizedCopy)
{
    const QSize screen = edit.screen()->size();
    const QSize big(screen.width() * 2 + 11, screen.height() * 2 + 7);
    ASSERT_TRUE(photoPixels(big).save(photoFile, "PNG"));
    open();
    const QImage first = edit.Image->image();
    EXPECT_TRUE(edit.edit().photo() == photoPixels(big));
    EXPECT_EQ(edit.Image->fullSize(), big); // the view's zoom stays relative to the photo
    EXPECT_LE(first.width(), screen.width());
    EXPECT_LE(first.height(), screen.height());
    EXPECT_TRUE(first.width() == screen.width() || first.height() == screen.height());

    // The copy follows the photo through an operation and its undo.
    QTest::mouseClick(edit.EZ90, Qt::LeftButton);
    EXPECT_EQ(edit.Image->fullSize(), big.transposed());
    EXPECT_LE(edit.Image->image().height(), screen.height());
    EXPECT_GT(edit.Image->image().height(), edit.Image->image().width()); // portrait now
    QTest::mouseClick(edit.CofnijBtn, Qt::LeftButton);
    EXPECT_EQ(edit.Image->fullSize(), big);
    EXPECT_TRUE(edit.Image->image() == first);
}

TEST_F(Editor, HelpPages)
{
    struct Case {
        bool labBrand;
        TFEdit::Layout layout;
        int serviceKind;
        QString url;
    } cases[] = {
        {false, TFEdit::Layout::Tools, 0, "http://www.zenkavo-lab.pl/pomoc/"},
        {false, TFEdit::Layout::RedEye, 4, "http://www.zenkavo-lab.pl/pomoc/"},
        {true, TFEdit::Layout::RedEye, 4, "https://www.zenkavo.pl/index.php?&action=p_zenkavo_5"},
        {true, TFEdit::Layout::Tools, 4, "http://www.zenkavo.pl/index.php?&action=p_zenkavo_3"},
        {true, TFEdit::Layout::Crop, 0, "https://www.zenkavo.pl/index.php?&action=p_zenkavo_3"},
        {true, TFEdit::Layout::Tools, 1, "https://www.zenkavo.pl/index.php?&action=p_zenkavo_3"},
    };
    for (const Case& c : cases) {
        urls.clear();
        edit.LabBrand = c.labBrand;
        host.serviceKind = c.serviceKind;
        edit.showLayout(c.layout);
        QTest::mouseClick(edit.Logo, Qt::LeftButton);
        EXPECT_EQ(urls, QStringList{c.url}) << int(c.layout) << " " << c.serviceKind;
    }
}

TEST_F(Editor, LayoutsAndTheEditionSwitch)
{
    struct Case {
        int priceVariant;
        TFEdit::Layout layout;
        // shown: tools (EZ180 ... DalejBtn), sepia, colour tools, label "cofnij", reset, its label, crop panel, loupe
        bool tools, sepia, colours, undoLabel, reset, resetLabel, crop, loupe;
    } cases[] = {
        {0, TFEdit::Layout::Tools, true, true, true, true, true, true, false, false},
        {2, TFEdit::Layout::Tools, true, false, true, true, true, true, false, false},
        {0, TFEdit::Layout::Crop, false, false, false, false, true, false, true, false},
        {0, TFEdit::Layout::RedEye, false, false, false, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priceVariant * 10 + int(c.layout));
        TFEdit e(EditorEdition{c.priceVariant, true});
        e.showLayout(c.layout);
        for (QWidget* w : std::initializer_list<QWidget*>{e.EZ180, e.EZ90, e.Kadr, e.Redukcja, e.WrocBtn, e.BW,
                                                          e.DalejBtn, e.EZ180Lab, e.DalejLab})
            EXPECT_EQ(!w->isHidden(), c.tools) << w->objectName().toStdString();
        EXPECT_EQ(!e.Sepia->isHidden(), c.sepia);
        EXPECT_EQ(!e.SepiaLab->isHidden(), c.sepia);
        EXPECT_EQ(!e.EZButton13->isHidden() && !e.ColourTools->isHidden(), c.colours);
        EXPECT_FALSE(e.CofnijBtn->isHidden());
        EXPECT_EQ(!e.CofnijLab->isHidden(), c.undoLabel);
        EXPECT_EQ(!e.Reset->isHidden(), c.reset);
        EXPECT_EQ(!e.ResetLab->isHidden(), c.resetLabel);
        EXPECT_EQ(!e.Panel3->isHidden(), c.crop);
        EXPECT_EQ(!e.Border2->isHidden(), c.loupe);
        // Back to the tools: sepia again only in variant 0.
        e.showLayout(TFEdit::Layout::Tools);
        EXPECT_EQ(!e.Sepia->isHidden(), c.priceVariant == 0);
    }
}

// --- crop and red-eye modes -------------------------------------------------------------------

std::string frameText(const std::optional<compose::CropFrame>& f)
{
    if (!f)
        return "none";
    return QString("(%1,%2,%3,%4)").arg(f->x1).arg(f->y1).arg(f->x2).arg(f->y2).toStdString();
}

// The editor opened on a photo of `size`, ready for a mode; the saved copy's
// pixels are caught on their way to the JPEG writer.
class EditorModes : public Editor {
protected:
    void openPhoto(QSize size)
    {
        photo = photoPixels(size);
        ASSERT_TRUE(photo.save(photoFile, "PNG"));
        TFEdit::setPhotoWriter([this](const QImage& p, int quality, const QString& path) {
            written = p;
            return zk::saveJpeg(p, quality, path);
        });
        open();
    }
    // A mode's panel changes the view's size: the layout and the view's fit settle
    // before the mouse goes by photo pixels.
    void enter(TWCButton* mode)
    {
        QTest::mouseClick(mode, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit.Image->zoom() == edit.Image->fittedZoom(); }, 5000))
            << edit.Image->zoom() << " " << edit.Image->fittedZoom();
        // Above 100 % the middle of a photo pixel is a point of the mouse inside it.
        ASSERT_GT(edit.Image->zoom(), 100.0);
    }
    // The viewport point over the middle of photo pixel (x, y).
    QPoint at(int x, int y) const { return edit.Image->fromPhoto(QPointF(x + 0.5, y + 0.5)).toPoint(); }
    QWidget* view() const { return edit.Image->viewport(); }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view(), (from + to) / 2);
        QTest::mouseMove(view(), to);
        QTest::mouseRelease(view(), Qt::LeftButton, {}, to);
    }
    std::string frame() const { return frameText(edit.Image->frame()); }
    // What the view shows a few screen pixels off the point over photo point (x, y).
    QColor shownAt(const QImage& grab, double x, double y, QPoint off = {}) const
    {
        return grab.pixelColor(edit.Image->fromPhoto(QPointF(x, y)).toPoint() + off);
    }
    static bool white(const QColor& c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; }
    // "dalej": the copy written to Temp/ and the item pointed at it.
    void saveAndCheck(const QImage& expected)
    {
        QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
        ASSERT_FALSE(edit.isVisible());
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
        const QImage file(home.file("Temp/IMG_12340.jpg"));
        EXPECT_EQ(file.size(), expected.size());
        EXPECT_EQ(host.list.fileName(item), home.file("Temp/IMG_12340.jpg"));
    }

    QImage photo;
    QImage written;
};

TEST_F(EditorModes, CropForcedFormatStepsMouseAndConfirmCutTheSavedCopy)
{
    host.aspect = 0.5f;
    openPhoto({240, 160});
    enter(edit.Kadr);
    ASSERT_FALSE(edit.Panel3->isHidden());
    EXPECT_TRUE(edit.Border2->isHidden());
    EXPECT_TRUE(edit.DalejBtn->isHidden());
    EXPECT_TRUE(edit.Image->keepAspect());
    EXPECT_FALSE(edit.Image->sideHandles()); // forced: corner handles only
    EXPECT_EQ(host.aspect, 0.5f);
    // Full width, 120 high, centred.
    EXPECT_EQ(frame(), "(0,20,240,140)");
    {
        // The photo outside the frame dimmed, inside as it is; handles at the corners only.
        const QImage grab = view()->grab().toImage();
        const QColor outside = shownAt(grab, 120.5, 5.5), inside = shownAt(grab, 120.5, 80.5);
        const QColor out0 = photo.pixelColor(120, 5), in0 = photo.pixelColor(120, 80);
        EXPECT_LT(outside.red() + outside.green() + outside.blue(), 0.6 * (out0.red() + out0.green() + out0.blue()));
        EXPECT_NEAR(inside.red(), in0.red(), 12);
        EXPECT_NEAR(inside.blue(), in0.blue(), 12);
        EXPECT_TRUE(white(shownAt(grab, 0, 20, {2, 1})));
        EXPECT_FALSE(white(shownAt(grab, 120, 20, {0, 2})));
    }

    struct Step {
        TWCButton* TFEdit::*button;
        const char* frame;
        int repeatMode; // RepeatMode afterwards
    } steps[] = {
        {&TFEdit::WCButton10, "(0,15,240,135)", 1}, // up
        {&TFEdit::WCButton7, "(0,20,240,140)", 2},  // down
        {&TFEdit::WCButton8, "(0,20,240,140)", 3},  // left: refused at the edge (the press set RepeatMode)
        {&TFEdit::WCButton3, "(0,25,230,140)", 5},  // smaller: top by 10 × 0.5, right by 10
        {&TFEdit::WCButton3, "(0,30,220,140)", 5},  {&TFEdit::WCButton2, "(0,25,230,140)", 6}, // larger
        {&TFEdit::WCButton3, "(0,30,220,140)", 5},  {&TFEdit::WCButton9, "(5,30,225,140)", 4}, // right
    };
    for (const Step& s : steps) {
        TWCButton* button = edit.*s.button;
        // A press and its release with no event between: one step, taken by the release.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(frame(), s.frame) << button->objectName().toStdString();
        EXPECT_EQ(edit.RepeatMode, s.repeatMode) << button->objectName().toStdString();
        EXPECT_FALSE(edit.Timer1->isActive());
    }

    // Held, the right arrow repeats until a further step would pass the edge.
    QTest::mousePress(edit.WCButton9, Qt::LeftButton);
    EXPECT_TRUE(edit.Timer1->isActive());
    EXPECT_EQ(edit.Timer1->interval(), 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame() == "(20,30,240,140)"; }, 5000)) << frame();
    QTest::mouseRelease(edit.WCButton9, Qt::LeftButton);
    EXPECT_FALSE(edit.Timer1->isActive());
    EXPECT_EQ(frame(), "(20,30,240,140)");
    EXPECT_EQ(edit.RepeatMode, 4);

    // The mouse moves the frame by its inside and keeps the ratio at a corner.
    drag(at(100, 80), at(70, 70));
    EXPECT_EQ(frame(), "(0,20,220,130)"); // stopped at the left edge
    drag(at(220, 130), at(120, 100));     // bottom-right corner: 120 wide, 60 high
    EXPECT_EQ(frame(), "(0,20,120,80)");
    drag(at(200, 10), at(239, 159)); // a new frame from outside the old one
    EXPECT_EQ(frame(), "(200,10,239,29)");
    drag(at(10, 30), at(110, 159));
    EXPECT_EQ(frame(), "(10,30,110,80)");

    // Held, then released after some repeats: the release takes one step more.
    QTest::mousePress(edit.WCButton10, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.Image->frame()->y1 < 30; }, 5000));
    const int held = edit.Image->frame()->y1;
    QTest::mouseRelease(edit.WCButton10, Qt::LeftButton);
    const int top = held >= 5 ? held - 5 : held;
    EXPECT_EQ(frame(), frameText(compose::CropFrame{10, top, 110, top + 50}));

    EXPECT_FALSE(edit.Modified);
    QTest::mouseClick(edit.WCButton4, Qt::LeftButton); // "zatwierdź"
    const QImage cut = photo.copy(10, top, 100, 50);
    EXPECT_TRUE(edit.edit().photo() == cut);
    EXPECT_TRUE(edit.edit().undoState() == photo);
    EXPECT_TRUE(edit.Modified);
    EXPECT_TRUE(edit.Panel3->isHidden());
    EXPECT_FALSE(edit.DalejBtn->isHidden());
    EXPECT_FALSE(edit.Image->frame());
    EXPECT_EQ(edit.Image->fullSize(), cut.size());
    saveAndCheck(cut);
}

TEST_F(EditorModes, AFrameShrunkToNothingGrowsBackAndCutsNothing)
{
    host.aspect = 0.5f;
    openPhoto({240, 160});
    enter(edit.Kadr);
    ASSERT_EQ(frame(), "(0,20,240,140)");
    // 24 steps take the frame to no width and no height; the rest are refused.
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(edit.WCButton3, Qt::LeftButton); // "pomniejsz"
    EXPECT_EQ(frame(), "(0,140,0,140)");
    QTest::mouseClick(edit.WCButton2, Qt::LeftButton); // "powiększ"
    EXPECT_EQ(frame(), "(0,135,10,140)");

    // Confirmed at no width, the frame cuts nothing.
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(edit.WCButton3, Qt::LeftButton);
    QTest::mouseClick(edit.WCButton4, Qt::LeftButton); // "zatwierdź"
    EXPECT_TRUE(edit.Panel3->isHidden());
    EXPECT_TRUE(edit.edit().photo() == photo);
    EXPECT_TRUE(edit.Modified);
}

TEST_F(EditorModes, CropSwapCancelAndTheFrameOfASecondEntry)
{
    struct Case {
        QSize size;
        float aspect;
        const char* first;   // the first frame
        float entered;       // the ratio written back on entering
        const char* swapped; // after "obrót o 90"
    } cases[] = {
        // 120 x 240 turned: 160 high at most, so 80 wide, centred on the photo.
        {{240, 160}, 0.5f, "(0,20,240,140)", 0.5f, "(80,0,160,160)"},
        // Portrait: the reciprocal, c = trunc(120 × 1.3333334) = 160, top 20.
        {{120, 200}, 0.75f, "(0,20,120,180)", 1.0f / 0.75f, "(0,55,120,145)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        host.aspect = c.aspect;
        openPhoto(c.size);
        for (int entry = 0; entry < 2; ++entry) {
            // The second entry starts from the same frame whatever the first left behind.
            enter(edit.Kadr);
            EXPECT_EQ(frame(), c.first) << "entry " << entry;
            EXPECT_EQ(host.aspect, c.entered);
            QTest::mouseClick(edit.WCButton6, Qt::LeftButton);
            EXPECT_EQ(frame(), c.swapped);
            EXPECT_EQ(host.aspect, 1.0f / c.entered);
            QTest::mouseClick(edit.WCButton3, Qt::LeftButton);
            drag(at(2, 2), at(30, 40));
            // "anuluj": the photo exactly as on entering, nothing counted as changed.
            QTest::mouseClick(edit.WCButton5, Qt::LeftButton);
            EXPECT_TRUE(edit.edit().photo() == photo);
            EXPECT_FALSE(edit.Modified);
            EXPECT_TRUE(edit.Panel3->isHidden());
            EXPECT_FALSE(edit.Kadr->isHidden());
            EXPECT_FALSE(edit.Image->frame());
        }
        QTest::mouseClick(edit.WrocBtn, Qt::LeftButton);
        ASSERT_FALSE(edit.isVisible());
        host.list.clear();
    }
    EXPECT_EQ(asked, 0);
}

TEST_F(EditorModes, CropDynamicFormatAndFromTheDesigner)
{
    // Forced without a frame: a click removes it and confirm cuts nothing.
    host.aspect = 0.5f;
    openPhoto({240, 160});
    enter(edit.Kadr);
    QTest::mouseClick(view(), Qt::LeftButton, {}, at(50, 5));
    EXPECT_EQ(frame(), "none");
    QTest::mouseClick(edit.WCButton10, Qt::LeftButton); // steps need a frame
    EXPECT_EQ(frame(), "none");
    QTest::mouseClick(edit.WCButton4, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == photo);
    EXPECT_TRUE(edit.edit().undoState() == photo);
    EXPECT_TRUE(edit.Modified);
    QTest::mouseClick(edit.WrocBtn, Qt::LeftButton);
    host.list.clear();

    struct Case {
        bool forced, fromDesigner;
        float aspect;     // the format window's
        float cropAspect; // the ratio of the mode
    } cases[] = {
        {false, false, 160.0f / 240.0f, 160.0f / 240.0f},
        // From the designer the format window's ratio and format mode belong to another order.
        {true, true, 0.68f, 160.0f / 240.0f},
        {false, false, 0.0f, 160.0f / 240.0f},
    };
    Host designer(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forced << c.fromDesigner << " " << c.aspect);
        host.forced = c.forced;
        host.aspect = c.aspect;
        edit.FromDesigner = c.fromDesigner;
        edit.Designer = c.fromDesigner ? &designer : nullptr;
        if (c.fromDesigner) {
            photo = photoPixels({240, 160});
            ASSERT_TRUE(photo.save(photoFile, "PNG"));
            item = addItem(designer, photoFile);
            openOnly();
        } else {
            openPhoto({240, 160});
        }
        enter(edit.Kadr);
        EXPECT_FALSE(edit.cropForced());
        EXPECT_EQ(edit.cropAspect(), c.cropAspect);
        EXPECT_FALSE(edit.Image->keepAspect());
        EXPECT_TRUE(edit.Image->sideHandles());
        EXPECT_EQ(frame(), "(0,0,240,160)");
        EXPECT_TRUE(white(shownAt(view()->grab().toImage(), 120, 0, {0, 2}))); // the side handles too
        // Smaller by the photo's own ratio: the top by 10 × 2/3.
        QTest::mouseClick(edit.WCButton3, Qt::LeftButton);
        EXPECT_EQ(frame(), "(0,6,230,160)");
        // A side handle moves its side; a free frame takes any shape.
        drag(at(229, 83), at(200, 50));
        EXPECT_EQ(frame(), "(0,6,200,160)");
        drag(at(210, 5), at(230, 100));
        EXPECT_EQ(frame(), "(210,5,230,100)");
        // A click without a frame: the whole photo again.
        QTest::mouseClick(view(), Qt::LeftButton, {}, at(5, 150));
        EXPECT_EQ(frame(), "(0,0,240,160)");
        QTest::mouseClick(edit.WCButton3, Qt::LeftButton);
        drag(at(235, 100), at(210, 5));
        EXPECT_EQ(frame(), "(210,5,235,100)");
        QTest::mouseClick(edit.WCButton4, Qt::LeftButton);
        EXPECT_TRUE(edit.edit().photo() == photo.copy(210, 5, 25, 95));
        // The format window's ratio is the designer's business only through the format window.
        EXPECT_EQ(host.aspect, c.fromDesigner ? c.aspect : c.cropAspect);
        QTest::mouseClick(edit.WrocBtn, Qt::LeftButton);
        ASSERT_FALSE(edit.isVisible());
        host.list.clear();
        designer.list.clear();
    }
    edit.FromDesigner = false;
    edit.Designer = nullptr;
}

TEST_F(EditorModes, RedEyeLoupeFollowsFreezesAndItsBrushPaintsTheSavedCopy)
{
    openPhoto({200, 150});
    enter(edit.Redukcja);
    ASSERT_FALSE(edit.Border2->isHidden());
    EXPECT_TRUE(edit.Panel3->isHidden());
    EXPECT_FALSE(edit.CofnijBtn->isHidden());
    EXPECT_FALSE(edit.CofnijLab->isHidden());
    EXPECT_TRUE(edit.Reset->isHidden());
    EXPECT_EQ(edit.Prev->zoom(), 200);
    EXPECT_FALSE(edit.LoupeFrozen);

    // The loupe follows the pointer: trunc(2·px − 120), trunc(2·py − 90).
    QTest::mouseMove(view(), at(100, 80));
    EXPECT_EQ(edit.Prev->offset(), QPoint(80, 70));
    // A click on the photo holds it still; the next releases it.
    QTest::mouseClick(view(), Qt::LeftButton, {}, at(100, 80));
    EXPECT_TRUE(edit.LoupeFrozen);
    QTest::mouseMove(view(), at(130, 100));
    EXPECT_EQ(edit.Prev->offset(), QPoint(80, 70));
    QTest::mouseClick(view(), Qt::LeftButton, {}, at(130, 100));
    EXPECT_FALSE(edit.LoupeFrozen);
    QTest::mouseMove(view(), at(131, 100));
    EXPECT_EQ(edit.Prev->offset(), QPoint(142, 110));
    // Near the corner the loupe stops at the picture's edge.
    QTest::mouseMove(view(), at(10, 10));
    EXPECT_EQ(edit.Prev->offset(), QPoint(0, 0));

    // Painting: pressed and dragged on the loupe, one 4 x 4 block per point.
    QImage expected = photo;
    QImage loupe = photo.copy();
    auto loupePoint = [&](int x, int y) { return QPoint(2 * x + 1, 2 * y + 1) - edit.Prev->offset(); };
    QTest::mousePress(edit.Prev, Qt::LeftButton, {}, loupePoint(0, 0)); // the corner: only what is inside
    compose::PaintGreyBlock(expected, loupe, 0, 0);
    EXPECT_TRUE(edit.Painting);
    QTest::mouseMove(edit.Prev, loupePoint(30, 20));
    compose::PaintGreyBlock(expected, loupe, 30, 20);
    QTest::mouseMove(edit.Prev, loupePoint(32, 21));
    compose::PaintGreyBlock(expected, loupe, 32, 21);
    QTest::mouseRelease(edit.Prev, Qt::LeftButton, {}, loupePoint(32, 21));
    EXPECT_FALSE(edit.Painting);
    QTest::mouseMove(edit.Prev, loupePoint(60, 40)); // no button held: nothing
    EXPECT_TRUE(edit.edit().photo() == expected);
    EXPECT_TRUE(edit.Prev->picture() == loupe);
    EXPECT_TRUE(edit.Image->image() == expected); // the view shows the painting

    // "cofnij" takes the painting off the photo, not off the loupe; painting on
    // reads the loupe's grey pixels.
    QTest::mouseClick(edit.CofnijBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == photo);
    EXPECT_TRUE(edit.Prev->picture() == loupe);
    expected = photo;
    QTest::mouseClick(edit.Prev, Qt::LeftButton, {}, loupePoint(31, 20));
    compose::PaintGreyBlock(expected, loupe, 31, 20);
    EXPECT_TRUE(edit.edit().photo() == expected);

    // The loupe shows its copy at 200 %: a grey block shows grey.
    const QImage shown = edit.Prev->grab().toImage();
    const QColor grey = shown.pixelColor(loupePoint(31, 20));
    EXPECT_NEAR(grey.red(), grey.green(), 6);
    EXPECT_NEAR(grey.green(), grey.blue(), 6);

    EXPECT_FALSE(edit.Modified);
    QTest::mouseClick(edit.ZatwierdzBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.Border2->isHidden());
    EXPECT_FALSE(edit.DalejBtn->isHidden());
    EXPECT_TRUE(edit.Modified);
    EXPECT_TRUE(edit.edit().photo() == expected);
    saveAndCheck(expected);
}

TEST_F(EditorModes, RedEyeCancelRestoresThePhoto)
{
    openPhoto({200, 150});
    enter(edit.Redukcja);
    QTest::mousePress(edit.Prev, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(edit.Prev, QPoint(40, 30));
    QTest::mouseRelease(edit.Prev, Qt::LeftButton, {}, QPoint(40, 30));
    ASSERT_FALSE(edit.edit().photo() == photo);
    QTest::mouseClick(edit.AnulujBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == photo);
    EXPECT_TRUE(edit.Image->image() == photo);
    EXPECT_FALSE(edit.Modified);
    EXPECT_TRUE(edit.Border2->isHidden());
    EXPECT_FALSE(edit.Redukcja->isHidden());
    // Confirm without painting still counts as a change.
    enter(edit.Redukcja);
    QTest::mouseClick(edit.ZatwierdzBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.Modified);
    EXPECT_TRUE(edit.edit().photo() == photo);
}

TEST_F(EditorModes, APhotoLargerThanTheScreenIsPaintedAndCutThroughItsScreenSizedCopy)
{
    const QSize screen = edit.screen()->size();
    openPhoto({screen.width() * 2 + 11, screen.height() * 2 + 7});
    const QImage first = edit.Image->image();
    ASSERT_LT(first.width(), photo.width());

    // A brush block lands in the photo at full size and in the copy the view shows.
    QTest::mouseClick(edit.Redukcja, Qt::LeftButton);
    ASSERT_EQ(edit.Prev->offset(), QPoint(0, 0));
    QImage expected = photo;
    QImage loupe = photo.copy();
    for (QPoint p : {QPoint(100, 60), QPoint(104, 60), QPoint(100, 64), QPoint(104, 64)}) { // 98..105 grey
        QTest::mouseClick(edit.Prev, Qt::LeftButton, {}, 2 * p + QPoint(1, 1));
        compose::PaintGreyBlock(expected, loupe, p.x(), p.y());
    }
    EXPECT_TRUE(edit.edit().photo() == expected);
    EXPECT_EQ(edit.Image->image().size(), first.size());
    EXPECT_EQ(edit.Image->fullSize(), photo.size());
    const double scale = double(first.width()) / photo.width();
    const QPoint middle(int(102 * scale), int(62 * scale));
    const QColor shown = edit.Image->image().pixelColor(middle);
    EXPECT_EQ(shown.red(), shown.green());
    EXPECT_EQ(shown.green(), shown.blue());
    EXPECT_FALSE(first.pixelColor(middle) == shown);
    QTest::mouseClick(edit.AnulujBtn, Qt::LeftButton);
    EXPECT_TRUE(edit.Image->image() == first);

    // A cut shows through a copy of the cut.
    QTest::mouseClick(edit.Kadr, Qt::LeftButton);
    ASSERT_TRUE(edit.Image->frame());
    const compose::CropFrame f = *edit.Image->frame();
    QTest::mouseClick(edit.WCButton4, Qt::LeftButton);
    EXPECT_TRUE(edit.edit().photo() == photo.copy(f.x1, f.y1, f.width(), f.height()));
    EXPECT_EQ(edit.Image->fullSize(), QSize(f.width(), f.height()));
    EXPECT_LE(edit.Image->image().width(), screen.width());
    EXPECT_LE(edit.Image->image().height(), screen.height());
}

} // namespace
