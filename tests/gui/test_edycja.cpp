// The photo editor window: loading the current item of its opener's list,
// the buttons and their operations, the busy guard, saving a copy into Temp/
// and pointing the item at it, leaving with the question, help pages, layouts.
#include "app/Wcbutton.h"
#include "compose/Edycja.h"
#include "compose/rules/PhotoEdit.h"
#include "order/rules/AutoLevels.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"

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

class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        zk::setMessageSink([this](const zk::Message& m) {
            messages << m.text;
            return int(zk::IdOk);
        });
        zk::setUrlOpener([this](const QString& url) {
            urls << url;
            return true;
        });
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
        zk::setMessageSink({});
        zk::setUrlOpener({});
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
    QStringList messages;
    QStringList urls;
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

TEST_F(Editor, AnUnreadablePhotoIsReported)
{
    zk::test::writeAll(photoFile, "not a picture");
    item = addItem(host, photoFile);
    edit.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.activateCount() > 0 && !edit.busy(); }, 5000));
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Nieprawidłowy plik.")});
    EXPECT_TRUE(edit.edit().photo().isNull());
    // The tools do nothing without a photo; leaving still works.
    QTest::mouseClick(edit.EZ90, Qt::LeftButton);
    EXPECT_FALSE(edit.Modified);
    QTest::mouseClick(edit.DalejBtn, Qt::LeftButton);
    EXPECT_FALSE(edit.isVisible());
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

} // namespace
