// The update check: it forms the version script's address, asks only when the
// lab's version is higher than the program's, and on "Tak" opens the
// installer and ends the program.
#include "lab/Threadupdate.h"
#include "platform/ui/Form.h"
#include "platform/ui/Messages.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct UpdateCheck : ::testing::Test {
    QList<zk::Message> messages;
    QStringList urls;
    QStringList asked; // addresses the version source was given
    int answer = zk::IdNo;

    void SetUp() override
    {
        zk::setMessageSink([this](const zk::Message& m) {
            messages << m;
            return answer;
        });
        zk::setUrlOpener([this](const QString& url) {
            urls << url;
            return true;
        });
    }
    void TearDown() override
    {
        TThreadUpdate::setVersionSource({});
        zk::setMessageSink({});
        zk::setUrlOpener({});
    }

    // Runs one check to its end; the window thread keeps answering meanwhile.
    void run(TThreadUpdate& check)
    {
        check.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return check.isFinished(); }, 10000));
    }
};

TEST_F(UpdateCheck, AsShippedItEndsAtOnceWithoutAQuestion)
{
    TThreadUpdate check(367);
    run(check);
    EXPECT_EQ(check.versionUrl(), "http://www.zenkavo.pl/version.php");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(check.UpdatePrompt.isEmpty());
    EXPECT_TRUE(check.InstallerUrl.isEmpty());
}

TEST_F(UpdateCheck, OnlyAHigherVersionAsks)
{
    const struct {
        const char* text;
        bool asks;
    } cases[] = {{"368", true}, {"367", false}, {"", false}, {"abc", false}, {"366", false}, {" 400", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        asked.clear();
        TThreadUpdate::setVersionSource([this, text = QString(c.text)](const QString& url) {
            asked << url;
            return text;
        });
        TThreadUpdate check(367);
        run(check);
        EXPECT_EQ(asked, QStringList{"http://www.zenkavo.pl/version.php"});
        ASSERT_EQ(messages.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(
                messages[0].text,
                QString::fromUtf8("Pojawiła się nowa wersja programu. Czy chcesz ją teraz ściągnąć i zainstalować?"));
            EXPECT_EQ(messages[0].caption, "Aktualizacja");
            EXPECT_EQ(messages[0].buttons, zk::MbYesNo);
            EXPECT_EQ(check.InstallerUrl, "https://www.zenkavo.pl/ZenkavoSetup.exe");
        }
    }
    // "Nie" opened nothing and left the program running.
    EXPECT_TRUE(urls.isEmpty());
    EXPECT_FALSE(zk::Form::quitRequested());
}

TEST_F(UpdateCheck, YesOpensTheInstallerAndEndsTheProgram)
{
    answer = zk::IdYes;
    TThreadUpdate::setVersionSource([](const QString&) { return QString("368"); });
    TThreadUpdate check(367);
    run(check);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(urls, QStringList{"https://www.zenkavo.pl/ZenkavoSetup.exe"});
    EXPECT_TRUE(zk::Form::quitRequested());
}

} // namespace
